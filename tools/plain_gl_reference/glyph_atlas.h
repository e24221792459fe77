#pragma once

#include <array>
#include <string>
#include <vector>

namespace plain {

// One glyph's cell in the atlas: texel rectangle and pen advance in pixels.
struct Glyph {
    float u1 = 0, v1 = 0, u2 = 0, v2 = 0;
    int width = 0, height = 0;
    int bearingX = 0, bearingY = 0;
    int advance = 0;
};

// Coverage of the printable ASCII range (32..127) of one face, packed in rows.
struct GlyphAtlas {
    int size = 0;
    int lineHeight = 0;
    int ascender = 0;
    std::vector<unsigned char> coverage; // size * size bytes
    std::array<Glyph, 96> glyphs;
};

// Rasterises the face that fontconfig picks for `pattern` at `pixelHeight`.
// Returns false with a message when no font can be found or loaded.
bool BuildGlyphAtlas(const char* pattern, int pixelHeight, GlyphAtlas* atlas, std::string* error);

} // namespace plain

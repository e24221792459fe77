#pragma once

#include <array>
#include <string>
#include <vector>

namespace plain {

// One glyph in the atlas: its ink's texel rectangle, its bitmap's size and
// bearings and its pen advance in pixels. In the cell layout also the
// glyph's cell: its advance box widened by the atlas's cellMargin on each
// side, the atlas's cellHeight high from the line's top.
struct Glyph {
    float u1 = 0, v1 = 0, u2 = 0, v2 = 0;
    float cellU1 = 0, cellV1 = 0, cellU2 = 0, cellV2 = 0;
    int width = 0, height = 0;
    int bearingX = 0, bearingY = 0;
    int advance = 0;
};

// How the glyphs lie in the atlas: ink boxes packed one texel apart, or the
// cells the framework's texture font lays out (touching in a row, rows one
// empty texel apart, each ink at its place in its cell).
enum class AtlasLayout { InkBoxes, Cells };

// Coverage of the printable ASCII range (32..127) of one face, packed in rows.
struct GlyphAtlas {
    int size = 0;
    int lineHeight = 0;
    int ascender = 0;
    // The cell layout's: the ascent and descent rounded up, and the empty
    // texels on each side of a cell, ceil(cellHeight * 0.3f).
    int cellHeight = 0;
    int cellMargin = 0;
    std::vector<unsigned char> coverage; // size * size bytes
    std::array<Glyph, 96> glyphs;
};

// Rasterises the face that fontconfig picks for `pattern` at `pixelHeight`.
// Returns false with a message when no font can be found or loaded, or when
// the cells do not fit the largest atlas (1024 x 1024).
bool BuildGlyphAtlas(const char* pattern, int pixelHeight, AtlasLayout layout, GlyphAtlas* atlas,
                     std::string* error);

} // namespace plain

#include "glyph_atlas.h"

#include <algorithm>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace plain {
namespace {

bool FindFontFile(const char* pattern, std::string* path) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat)
        return false;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match)
        return false;
    FcChar8* file = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (found)
        *path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
    return found;
}

} // namespace

bool BuildGlyphAtlas(const char* pattern, int pixelHeight, GlyphAtlas* atlas, std::string* error) {
    std::string path;
    if (!FindFontFile(pattern, &path)) {
        *error = std::string("no font matches ") + pattern;
        return false;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *error = "FreeType did not start";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
        *error = "cannot load the font " + path;
        return false;
    }
    atlas->size = 256;
    atlas->coverage.assign(size_t(atlas->size) * atlas->size, 0);
    atlas->lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    atlas->ascender = static_cast<int>(face->size->metrics.ascender >> 6);

    int penX = 1, penY = 1, rowHeight = 0;
    for (int ch = 32; ch < 128; ++ch) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(ch), FT_LOAD_RENDER) != 0)
            continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
        if (penX + w + 1 > atlas->size) {
            penX = 1;
            penY += rowHeight + 1;
            rowHeight = 0;
        }
        if (penY + h + 1 > atlas->size)
            break;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                atlas->coverage[size_t(penY + y) * atlas->size + penX + x] =
                    bitmap.buffer[y * bitmap.pitch + x];
        Glyph& g = atlas->glyphs[ch - 32];
        const float s = static_cast<float>(atlas->size);
        g.u1 = penX / s;
        g.v1 = penY / s;
        g.u2 = (penX + w) / s;
        g.v2 = (penY + h) / s;
        g.width = w;
        g.height = h;
        g.bearingX = face->glyph->bitmap_left;
        g.bearingY = face->glyph->bitmap_top;
        g.advance = static_cast<int>(face->glyph->advance.x >> 6);
        penX += w + 1;
        rowHeight = std::max(rowHeight, h);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

} // namespace plain

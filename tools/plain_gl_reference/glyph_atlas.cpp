/*
 * Turns a font pattern into a single-channel coverage atlas with texture coordinates and metrics
 * for character codes 32 to 127. BuildGlyphAtlas resolves the pattern to a font file, has FreeType
 * render each character into a temporary RenderedGlyph, and only then packs. The packers work
 * purely on those copies, so the FreeType objects are already released by that point. Both packers
 * walk the characters in code order, filling rows left to right and top to bottom, and store each
 * glyph at index code minus 32.
 */
#include "glyph_atlas.h"

#include <algorithm>
#include <cmath>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace plain {
namespace {

// fontconfig answers with the closest font it has, so success does not mean that the requested
// family is installed.
bool FindFontFile(const char* pattern, std::string* path) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat)
        return false;
    // The match needs both substitutions first: they apply the configured aliases and fill in
    // properties the pattern leaves unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match)
        return false;
    FcChar8* file = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    // The string belongs to match, so it is copied before match is destroyed.
    if (found)
        *path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
    return found;
}

// One glyph as FreeType renders it, before it is packed.
struct RenderedGlyph {
    // Stays false when FreeType cannot load the character; the packers then skip it and its Glyph
    // is not written.
    bool loaded = false;
    int width = 0, height = 0, bearingX = 0, bearingY = 0, advance = 0;
    std::vector<unsigned char> coverage; // width * height bytes
};

// Ink boxes in rows, one empty texel around each; glyphs that no longer fit
// are left out.
void PackInkBoxes(const std::vector<RenderedGlyph>& rendered, GlyphAtlas* atlas) {
    atlas->size = 256;
    atlas->coverage.assign(size_t(atlas->size) * atlas->size, 0);
    int penX = 1, penY = 1, rowHeight = 0;
    for (int ch = 32; ch < 128; ++ch) {
        const RenderedGlyph& r = rendered[ch - 32];
        if (!r.loaded)
            continue;
        const int w = r.width, h = r.height;
        // The extra 1 keeps an empty texel at the right edge too: at penX 250 a glyph 6 wide gives
        // 257, over 256, and starts a new row.
        if (penX + w + 1 > atlas->size) {
            penX = 1;
            penY += rowHeight + 1;
            rowHeight = 0;
        }
        // Ends the whole loop, so later characters are left out as well, even ones that are less
        // tall.
        if (penY + h + 1 > atlas->size)
            break;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                atlas->coverage[size_t(penY + y) * atlas->size + penX + x] =
                    r.coverage[size_t(y) * w + x];
        Glyph& g = atlas->glyphs[ch - 32];
        const float s = static_cast<float>(atlas->size);
        g.u1 = penX / s;
        g.v1 = penY / s;
        g.u2 = (penX + w) / s;
        g.v2 = (penY + h) / s;
        g.width = w;
        g.height = h;
        g.bearingX = r.bearingX;
        g.bearingY = r.bearingY;
        g.advance = r.advance;
        penX += w + 1;
        rowHeight = std::max(rowHeight, h);
    }
}

// The texture font's cells in an atlas `size` texels square: each glyph's
// advance plus cellMargin on each side wide, cellHeight high, touching in
// a row, one empty texel row between rows; the ink sits where the pen and
// the baseline put it in its cell (and is cut at the cell's edges). False
// when the cells do not fit.
bool PackCells(const std::vector<RenderedGlyph>& rendered, int size, GlyphAtlas* atlas) {
    atlas->size = size;
    atlas->coverage.assign(size_t(size) * size, 0);
    // A smaller size tried before may have filled some glyphs, so each attempt starts from empty
    // ones.
    atlas->glyphs = {};
    const int m = atlas->cellMargin, cellHeight = atlas->cellHeight;
    if (cellHeight > size)
        return false;
    int cellX = 0, cellY = 0;
    for (int ch = 32; ch < 128; ++ch) {
        const RenderedGlyph& r = rendered[ch - 32];
        if (!r.loaded)
            continue;
        const int cellWidth = r.advance + 2 * m;
        if (cellWidth > size)
            return false;
        if (cellX + cellWidth > size) {
            cellX = 0;
            cellY += cellHeight + 1;
        }
        if (cellY + cellHeight > size)
            return false;
        // bearingY counts upwards from the baseline while rows count downwards, hence the
        // subtraction: with cellY 0, ascender 15 and bearingY 12 the ink starts at row 3.
        const int inkX = cellX + m + r.bearingX, inkY = cellY + atlas->ascender - r.bearingY;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const int ax = inkX + x, ay = inkY + y;
                if (ax >= cellX && ax < cellX + cellWidth && ay >= cellY && ay < cellY + cellHeight)
                    atlas->coverage[size_t(ay) * size + ax] = r.coverage[size_t(y) * r.width + x];
            }
        Glyph& g = atlas->glyphs[ch - 32];
        const float s = static_cast<float>(size);
        // The ink rectangle is stored uncut, so it can reach past the cell where the coverage was
        // clipped.
        g.u1 = inkX / s;
        g.v1 = inkY / s;
        g.u2 = (inkX + r.width) / s;
        g.v2 = (inkY + r.height) / s;
        g.cellU1 = cellX / s;
        g.cellV1 = cellY / s;
        g.cellU2 = (cellX + cellWidth) / s;
        g.cellV2 = (cellY + cellHeight) / s;
        g.width = r.width;
        g.height = r.height;
        g.bearingX = r.bearingX;
        g.bearingY = r.bearingY;
        g.advance = r.advance;
        cellX += cellWidth;
    }
    return true;
}

} // namespace

// The atlas is filled in place: when the cells fit no size, it is left holding the partial 1024
// attempt.
bool BuildGlyphAtlas(const char* pattern, int pixelHeight, AtlasLayout layout, GlyphAtlas* atlas,
                     std::string* error) {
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
        // The face exists here if it opened but the pixel size was refused.
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
        *error = "cannot load the font " + path;
        return false;
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    // FreeType's metrics are in 1/64 pixel, so the shift rounds down: 1184 (18.5 pixels) gives 18,
    // whereas adding 63 first, as for cellHeight, gives 19.
    atlas->lineHeight = static_cast<int>(metrics.height >> 6);
    atlas->ascender = static_cast<int>(metrics.ascender >> 6);
    // The cell as the platform's GDI measures it: ascent plus descent, each
    // rounded up to whole pixels.
    atlas->cellHeight =
        static_cast<int>(((metrics.ascender + 63) >> 6) + ((-metrics.descender + 63) >> 6));
    // The texture font's margin; the single-precision 0.3 is taken as it is.
    atlas->cellMargin = static_cast<int>(
        std::ceil(static_cast<double>(atlas->cellHeight) * static_cast<double>(0.3f)));

    std::vector<RenderedGlyph> rendered(96);
    for (int ch = 32; ch < 128; ++ch) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(ch), FT_LOAD_RENDER) != 0)
            continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        RenderedGlyph& r = rendered[ch - 32];
        r.loaded = true;
        r.width = static_cast<int>(bitmap.width);
        r.height = static_cast<int>(bitmap.rows);
        r.bearingX = face->glyph->bitmap_left;
        r.bearingY = face->glyph->bitmap_top;
        r.advance = static_cast<int>(face->glyph->advance.x >> 6);
        r.coverage.resize(size_t(r.width) * r.height);
        // Each load reuses the face's glyph slot, so the pixels are copied out now. Source rows
        // are pitch bytes apart, which can exceed the width; the copy is tightly packed.
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                r.coverage[size_t(y) * r.width + x] = bitmap.buffer[y * bitmap.pitch + x];
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    if (layout == AtlasLayout::InkBoxes) {
        PackInkBoxes(rendered, atlas);
        return true;
    }
    // Tries 256, 512, then 1024, keeping the first size that holds every loaded glyph's cell.
    for (int size = 256; size <= 1024; size *= 2)
        if (PackCells(rendered, size, atlas))
            return true;
    *error = "the glyph cells of " + path + " do not fit a 1024 x 1024 atlas";
    return false;
}

} // namespace plain

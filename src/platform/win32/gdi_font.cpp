// GDI fonts on fontconfig and FreeType: CreateFontA matches the face name,
// weight and slant with fontconfig (so "Arial" finds a metric-compatible face
// such as Liberation Sans, and an unknown name falls back to the default
// sans face), sizes the face as the platform reads the height (negative: the
// em height in pixels, positive: the cell height ascent + descent), and
// renders each narrow character once, on first use.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <cstring>
#include <memory>
#include <string>

#include "platform/win32/gdi_objects.h"

namespace rd::win32::gdi {
namespace {

FT_Library Library() {
    // One library for the process; it lives until exit with the faces'
    // shared data.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            lib = nullptr;
        }
        return lib;
    }();
    return library;
}

// The narrow text is the Windows-1252 code page: Latin-1 with the printable
// extras in 0x80..0x9F.
FT_ULong CodePointOf(unsigned char ch) {
    static constexpr unsigned short extras[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (ch >= 0x80 && ch < 0xA0) {
        return extras[ch - 0x80] != 0 ? extras[ch - 0x80] : ch;
    }
    return ch;
}

struct Match {
    std::string file;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

bool MatchFace(const char* faceName, int weight, bool italic, Match* match) {
    if (FcInit() == FcFalse) {
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return false;
    }
    const char* family = (faceName != nullptr && faceName[0] != '\0') ? faceName : "sans-serif";
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    const int fcWeight = FcWeightFromOpenType(weight == FW_DONTCARE ? FW_NORMAL : weight);
    FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (found == nullptr) {
        return false;
    }
    FcChar8* file = nullptr;
    bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
    if (ok) {
        match->file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(found, FC_INDEX, 0, &match->index) != FcResultMatch) {
            match->index = 0;
        }
        if (FcPatternGetInteger(found, FC_WEIGHT, 0, &match->weight) != FcResultMatch) {
            match->weight = FC_WEIGHT_REGULAR;
        }
        if (FcPatternGetInteger(found, FC_SLANT, 0, &match->slant) != FcResultMatch) {
            match->slant = FC_SLANT_ROMAN;
        }
    }
    FcPatternDestroy(found);
    return ok;
}

} // namespace

Font::~Font() {
    if (face != nullptr) {
        FT_Done_Face(face);
    }
}

bool Font::OpenFace() {
    if (face != nullptr) {
        return true;
    }
    FT_Library library = Library();
    FT_Face opened = nullptr;
    if (library == nullptr || FT_New_Face(library, file.c_str(), faceIndex, &opened) != 0) {
        return false;
    }
    FT_Size_RequestRec request{};
    request.type = static_cast<FT_Size_Request_Type>(requestType);
    request.height = requestHeight;
    if (FT_Request_Size(opened, &request) != 0) {
        FT_Done_Face(opened);
        return false;
    }
    face = opened;
    return true;
}

void Font::ReleaseStockFace() {
    if (stock && face != nullptr) {
        FT_Done_Face(face);
        face = nullptr;
    }
}

const Glyph& Font::GlyphOf(unsigned char ch) {
    std::unique_ptr<Glyph>& slotGlyph = glyphs[ch];
    if (slotGlyph != nullptr) {
        return *slotGlyph;
    }
    slotGlyph = std::make_unique<Glyph>();
    Glyph& g = *slotGlyph;
    const FT_Int32 target = antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    if (!OpenFace() || FT_Load_Char(face, CodePointOf(ch), FT_LOAD_DEFAULT | target) != 0) {
        return g;
    }
    FT_GlyphSlot slot = face->glyph;
    if (emboldenSynthetic) {
        FT_GlyphSlot_Embolden(slot);
    }
    if (obliqueSynthetic) {
        FT_GlyphSlot_Oblique(slot);
    }
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) {
        return g;
    }
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.coverage.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height), 0);
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            std::uint8_t value = 0;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                value = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
            } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                value = row[x];
            }
            g.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) +
                       static_cast<std::size_t>(x)] = value;
        }
    }
    return g;
}

Font* NewFont(int height, int weight, bool italic, DWORD quality, const char* faceName) {
    FT_Library library = Library();
    Match match;
    if (library == nullptr || !MatchFace(faceName, weight, italic, &match)) {
        return nullptr;
    }
    FT_Size_RequestRec request{};
    // Negative: the character (em) height; positive: the cell height; zero:
    // the platform's default cell of 16 pixels.
    if (height < 0) {
        request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
        request.height = static_cast<FT_Long>(-static_cast<long long>(height)) * 64;
    } else {
        request.type = FT_SIZE_REQUEST_TYPE_CELL;
        request.height = static_cast<FT_Long>(height == 0 ? 16 : height) * 64;
    }
    if (request.height > 4096L * 64) {
        return nullptr;
    }
    auto font = std::make_unique<Font>();
    font->file = match.file;
    font->faceIndex = match.index;
    font->requestType = static_cast<int>(request.type);
    font->requestHeight = request.height;
    if (!font->OpenFace()) {
        return nullptr;
    }
    FT_Face face = font->face;
    font->ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    font->descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    font->antialiased = quality != NONANTIALIASED_QUALITY;
    // A family without a bold or italic face gets the style drawn in.
    font->emboldenSynthetic = weight >= 600 && match.weight < FC_WEIGHT_DEMIBOLD;
    font->obliqueSynthetic = italic && match.slant == FC_SLANT_ROMAN;
    Font* made = font.release();
    Register(made);
    return made;
}

Font* StockFont(int index) {
    // The system font is a bold sans face with a 16-pixel cell; the GUI font
    // the 8-point dialog face at 96 dpi (an 11-pixel em).
    static Font* systemFont = nullptr;
    static Font* guiFont = nullptr;
    Font** slot = index == SYSTEM_FONT        ? &systemFont
                  : index == DEFAULT_GUI_FONT ? &guiFont
                                              : nullptr;
    if (slot == nullptr) {
        return nullptr;
    }
    if (*slot == nullptr) {
        *slot = index == SYSTEM_FONT
                    ? NewFont(16, FW_BOLD, false, DEFAULT_QUALITY, "sans-serif")
                    : NewFont(-11, FW_NORMAL, false, DEFAULT_QUALITY, "sans-serif");
        if (*slot != nullptr) {
            (*slot)->stock = true;
            (*slot)->ReleaseStockFace();
        }
    }
    return *slot;
}

} // namespace rd::win32::gdi

using namespace rd::win32::gdi;

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    // Width, rotation, underline, strike-out, character set and precision
    // requests are not drawn with by this system; the face keeps its own
    // proportions.
    (void)width;
    (void)escapement;
    (void)orientation;
    (void)underline;
    (void)strikeOut;
    (void)charSet;
    (void)outPrecision;
    (void)clipPrecision;
    (void)pitchAndFamily;
    if (weight < 0 || weight > 1000) {
        return nullptr;
    }
    // LOGFONT face names hold 32 characters with the terminator.
    char name[32] = {};
    if (faceName != nullptr) {
        std::strncpy(name, faceName, sizeof name - 1);
    }
    return static_cast<Object*>(NewFont(height, weight, italic != 0, quality, name));
}

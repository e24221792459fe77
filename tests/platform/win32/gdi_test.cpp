// The GDI subset without windows: fonts matched by fontconfig and rasterised
// by FreeType, text extents and pixels, DIB sections in both orientations,
// object selection and deletion, the arrow cursor's masks and icons.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/win32.h"

namespace {

// A memory DC with a top-down 32-bit DIB section selected, as the texture
// font draws its atlas.
struct Canvas {
    // A negative biHeight asks for a top-down section. The pixels behind bits belong to the
    // bitmap, so the pointer is good only until the destructor deletes it.
    Canvas(int w, int h, bool topDown = true) : width(w), height(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = topDown ? -h : h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        previous = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        // The bitmap is selected out first, so that it is no longer in use by the DC when it is
        // deleted.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Indexes rows in memory order, without a range check. In a bottom-up canvas of height 4 the
    // top row is therefore y = 3. The width serves as the stride because 32-bit rows need no
    // padding.
    std::uint32_t At(int x, int y) const { return bits[y * width + x]; }
    void Fill(std::uint32_t v) { std::fill(bits, bits + width * height, v); }
    int width, height;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint32_t* bits = nullptr;
};

// A negative height asks for an em of that many pixels, a positive one for a whole cell of that
// height. The caller deletes the font, after selecting it out of any DC.
HFONT MakeFont(int height, int weight, const char* face, DWORD quality = ANTIALIASED_QUALITY,
               bool italic = false) {
    return CreateFontA(height, 0, 0, 0, weight, italic, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, VARIABLE_PITCH, face);
}

// What FreeType itself says of the face fontconfig picks.
struct FreeTypeFacts {
    std::string file;
    std::string family;
    std::string style;
    int ascent = 0;
    int descent = 0;
    int advanceA = 0;
};

// Repeats the font lookup with fontconfig and FreeType directly, to give the tests figures that do
// not come from the code under test. If the face does not open, the names stay empty and the
// metrics zero, so callers check a string before they trust the numbers.
FreeTypeFacts FactsFor(const char* pattern, int emPixels) {
    FreeTypeFacts facts;
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* m = FcFontMatch(nullptr, p, &result);
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(m, FC_FILE, 0, &file);
    FcPatternGetInteger(m, FC_INDEX, 0, &index);
    // The matched pattern owns this string, so it is copied before the pattern is destroyed.
    facts.file = file != nullptr ? reinterpret_cast<const char*>(file) : "";
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, reinterpret_cast<const char*>(file), index, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emPixels));
        facts.family = face->family_name;
        facts.style = face->style_name;
        // FreeType gives these in 64ths of a pixel. Adding 63 before the shift rounds up: 14.5
        // pixels is 928, and (928 + 63) >> 6 is 15. The descender is negative below the baseline,
        // hence the sign change.
        facts.ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
        facts.descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
        FT_Load_Char(face, 'A', FT_LOAD_DEFAULT);
        // Adding 32 rounds to the nearest pixel instead: 739, about 11.55 pixels, becomes 771 >> 6
        // = 12.
        facts.advanceA = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    FcPatternDestroy(m);
    FcPatternDestroy(p);
    return facts;
}

// Pixels are 0x00RRGGBB, whereas a COLORREF keeps red in its lowest byte.
unsigned Red(std::uint32_t p) {
    return (p >> 16) & 0xFF;
}
bool IsGrey(std::uint32_t p) {
    return Red(p) == ((p >> 8) & 0xFF) && Red(p) == (p & 0xFF);
}

TEST(GdiFont, ArialBoldMatchesAMetricCompatibleBoldFaceWithFreeTypeMetrics) {
    const FreeTypeFacts facts = FactsFor("Arial:bold", 16);
    ASSERT_FALSE(facts.family.empty());
    EXPECT_EQ(facts.style, "Bold");

    Canvas canvas(64, 32);
    // The same 16-pixel em that FactsFor was given, so the two sets of figures can be compared
    // exactly.
    HFONT font = MakeFont(-16, FW_BOLD, "Arial");
    ASSERT_NE(font, nullptr);
    HGDIOBJ oldFont = SelectObject(canvas.dc, font);
    ASSERT_NE(oldFont, nullptr);

    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "A", 1, &size));
    EXPECT_EQ(size.cx, facts.advanceA);
    EXPECT_EQ(size.cy, facts.ascent + facts.descent);
    // No kerning: a run's width is the sum of its characters' advances.
    SIZE a{}, v{}, av{};
    GetTextExtentPoint32A(canvas.dc, "A", 1, &a);
    GetTextExtentPoint32A(canvas.dc, "V", 1, &v);
    // The count of 2 leaves out the "x", which also shows that the count, not the terminator, ends
    // the run.
    GetTextExtentPoint32A(canvas.dc, "AVx", 2, &av);
    EXPECT_EQ(av.cx, a.cx + v.cx);
    // An empty run has no width but still the full line height.
    SIZE empty{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "", 0, &empty));
    EXPECT_EQ(empty.cx, 0);
    EXPECT_EQ(empty.cy, size.cy);

    // SelectObject returns the object it displaces, so this both checks that the font was selected
    // and frees it for deletion.
    EXPECT_EQ(SelectObject(canvas.dc, oldFont), font);
    EXPECT_TRUE(DeleteObject(font));
}

TEST(GdiFont, ExtTextOutDrawsAntialiasedWhiteOnBlackInsideTheCell) {
    Canvas canvas(48, 32);
    // A colour that is not grey, so a pixel the call leaves alone cannot be mistaken for text or
    // its background.
    canvas.Fill(0x00123456);
    HFONT font = MakeFont(-16, FW_BOLD, "Arial");
    HGDIOBJ oldFont = SelectObject(canvas.dc, font);
    SetTextColor(canvas.dc, 0x00FFFFFF);
    SetBkColor(canvas.dc, 0);
    SetTextAlign(canvas.dc, TA_LEFT | TA_TOP);
    SIZE cell{};
    GetTextExtentPoint32A(canvas.dc, "A", 1, &cell);
    const FreeTypeFacts facts = FactsFor("Arial:bold", 16);

    const int x0 = 5, y0 = 3;
    // With ETO_OPAQUE and no rectangle, the background fill covers just the text cell. Every pixel
    // in the cell is then a blend of white text over black, and so grey.
    ASSERT_TRUE(ExtTextOutA(canvas.dc, x0, y0, ETO_OPAQUE, nullptr, "A", 1, nullptr));

    int white = 0, grey = 0, lowestLitRow = -1;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const std::uint32_t p = canvas.At(x, y);
            const bool inCell = x >= x0 && x < x0 + cell.cx && y >= y0 && y < y0 + cell.cy;
            if (!inCell) {
                ASSERT_EQ(p, 0x00123456u) << "outside the cell at " << x << "," << y;
                continue;
            }
            ASSERT_TRUE(IsGrey(p)) << x << "," << y;
            // White pixels are fully covered by the glyph; the greys between are partly covered
            // edges, which plain two-colour drawing would not give.
            white += p == 0x00FFFFFF;
            grey += Red(p) > 0 && Red(p) < 255;
            if (p != 0) {
                lowestLitRow = std::max(lowestLitRow, y);
            }
        }
    }
    EXPECT_GT(white, 10);
    EXPECT_GT(grey, 4);
    // 'A' stands on the baseline, ascent below the cell's top.
    EXPECT_EQ(lowestLitRow, y0 + facts.ascent - 1);

    SelectObject(canvas.dc, oldFont);
    DeleteObject(font);
}

// Whether the process maps the file, as the kernel's list of its mappings
// says.
bool Mapped(const std::string& file) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    // The path ends its line in the list. Matching the space before it and the newline after it
    // keeps a longer path that merely contains this one from counting.
    return text.str().find(" " + file + "\n") != std::string::npos;
}

// The system font lives as long as the process: it maps its font file only
// while a text call makes glyphs it has not made before, and draws what a
// font made with the same request draws, whose face stays open.
TEST(GdiFont, AStockFontMapsItsFileOnlyWhileItMakesGlyphs) {
    // Only the file name is used here, so the pixel size passed does not matter.
    const std::string file = FactsFor("sans-serif:bold", 16).file;
    ASSERT_FALSE(file.empty());
    Canvas stock(64, 24), made(64, 24);
    HFONT font = MakeFont(16, FW_BOLD, "sans-serif", DEFAULT_QUALITY);
    HGDIOBJ oldStock = SelectObject(stock.dc, GetStockObject(SYSTEM_FONT));
    HGDIOBJ oldMade = SelectObject(made.dc, font);
    for (const Canvas* canvas : {&stock, &made}) {
        SetTextColor(canvas->dc, 0x00FFFFFF);
        SetBkColor(canvas->dc, 0);
        SetTextAlign(canvas->dc, TA_LEFT | TA_TOP);
    }
    // "A" and "b" are made in the first pass and can be reused in the second, where the space, "Q"
    // and "z" are new.
    for (const char* text : {"Ab", "Ab Qz"}) { // the second makes new glyphs
        SCOPED_TRACE(text);
        stock.Fill(0);
        made.Fill(0);
        const int length = static_cast<int>(std::strlen(text));
        ASSERT_TRUE(ExtTextOutA(stock.dc, 2, 2, ETO_OPAQUE, nullptr, text, length, nullptr));
        ASSERT_TRUE(ExtTextOutA(made.dc, 2, 2, ETO_OPAQUE, nullptr, text, length, nullptr));
        int lit = 0;
        for (int y = 0; y < stock.height; ++y) {
            for (int x = 0; x < stock.width; ++x) {
                ASSERT_EQ(stock.At(x, y), made.At(x, y)) << x << "," << y;
                lit += stock.At(x, y) != 0;
            }
        }
        EXPECT_GT(lit, 20);
        // This holds because of the made font, so it says nothing yet about the stock font; that
        // is tested once the made font is gone.
        EXPECT_TRUE(Mapped(file)) << "the made font keeps its face: " << file;
    }
    // Measured while the made font still exists, as the expected size for the stock font below.
    SIZE want{};
    EXPECT_TRUE(GetTextExtentPoint32A(made.dc, "xyz", 3, &want));
    // The font must leave its DC before it is deleted, since deletion of a selected font is put
    // off. Only when its face has closed does the mapping tell about the stock font alone.
    SelectObject(made.dc, oldMade);
    DeleteObject(font);
    EXPECT_FALSE(Mapped(file)) << file;
    SIZE size{};
    // "x" and "y" are new to the stock font, so this call needs the file again and must have let
    // go of it by the time it returns.
    EXPECT_TRUE(GetTextExtentPoint32A(stock.dc, "xyz", 3, &size));
    EXPECT_EQ(size.cx, want.cx);
    EXPECT_EQ(size.cy, want.cy);
    EXPECT_FALSE(Mapped(file)) << file;
    SelectObject(stock.dc, oldStock);
}

TEST(GdiFont, QualityAndHeightSignAndFallback) {
    Canvas canvas(64, 40);
    const FreeTypeFacts arial = FactsFor("Arial", 16);
    struct Case {
        int height;
        DWORD quality;
        const char* face;
    };
    SIZE emSized{}, cellSized{}, unknown{}, sans{};
    const Case cases[] = {{-16, ANTIALIASED_QUALITY, "Arial"},
                          {16, NONANTIALIASED_QUALITY, "Arial"},
                          {-16, ANTIALIASED_QUALITY, "No Such Face Anywhere"},
                          {-16, ANTIALIASED_QUALITY, "sans-serif"}};
    // Parallel to cases: entry i receives the extent measured with font i, so the order of the two
    // arrays must match.
    SIZE* results[] = {&emSized, &cellSized, &unknown, &sans};
    for (int i = 0; i < 4; ++i) {
        HFONT font = MakeFont(cases[i].height, FW_NORMAL, cases[i].face, cases[i].quality);
        ASSERT_NE(font, nullptr) << cases[i].face;
        HGDIOBJ old = SelectObject(canvas.dc, font);
        ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, "Hxg", 3, results[i]));
        // Without antialiasing each pixel is either the text colour or the background, with
        // nothing between. The canvas is cleared to the background colour first, so pixels outside
        // the text pass too.
        if (cases[i].quality == NONANTIALIASED_QUALITY) {
            canvas.Fill(0);
            SetTextColor(canvas.dc, 0x00FFFFFF);
            SetBkColor(canvas.dc, 0);
            ExtTextOutA(canvas.dc, 0, 0, ETO_OPAQUE, nullptr, "Hxg", 3, nullptr);
            int lit = 0;
            for (int p = 0; p < canvas.width * canvas.height; ++p) {
                ASSERT_TRUE(canvas.bits[p] == 0 || canvas.bits[p] == 0x00FFFFFF);
                lit += canvas.bits[p] != 0;
            }
            EXPECT_GT(lit, 20);
        }
        SelectObject(canvas.dc, old);
        DeleteObject(font);
    }
    // Negative: a 16-pixel em, so the cell is ascent + descent of that em.
    EXPECT_EQ(emSized.cy, arial.ascent + arial.descent);
    // Ascent plus descent exceeds the em, so a cell measured this way is taller than 16.
    EXPECT_GT(emSized.cy, 16);
    // Positive: a 16-pixel cell (within rounding of the two halves).
    EXPECT_GE(cellSized.cy, 15);
    EXPECT_LE(cellSized.cy, 17);
    // Fitting the whole cell into 16 pixels takes a smaller em than 16, so the same text comes out
    // narrower.
    EXPECT_LT(cellSized.cx, emSized.cx);
    // An unknown face is fontconfig's default sans face.
    EXPECT_EQ(unknown.cx, sans.cx);
    EXPECT_EQ(unknown.cy, sans.cy);
    EXPECT_GT(unknown.cx, 0);
}

TEST(GdiDib, OrientationFollowsTheSignOfTheHeight) {
    for (bool topDown : {true, false}) {
        Canvas canvas(8, 4, topDown);
        ASSERT_NE(canvas.bits, nullptr);
        SetBkColor(canvas.dc, RGB(255, 0, 0));
        const RECT topRow{0, 0, 8, 1};
        // With no text, ETO_OPAQUE simply fills the rectangle with the background colour, which
        // makes it a way to paint the logical top row.
        ASSERT_TRUE(
            ExtTextOutA(canvas.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &topRow, "", 0, nullptr));
        // Memory holds the top row first only when top-down.
        const int memoryRow = topDown ? 0 : 3;
        for (int y = 0; y < 4; ++y) {
            // RGB(255, 0, 0) is 0x000000FF as a COLORREF but 0x00FF0000 as a pixel, so the drawing
            // must swap red and blue. The zero in the other rows shows that a new section starts
            // cleared.
            EXPECT_EQ(canvas.At(0, y), y == memoryRow ? 0x00FF0000u : 0u) << topDown << y;
        }
        BITMAP bm{};
        ASSERT_EQ(GetObjectA(canvas.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 8);
        // The height is reported as positive for both orientations; the sign given at creation is
        // not passed back.
        EXPECT_EQ(bm.bmHeight, 4);
        EXPECT_EQ(bm.bmBitsPixel, 32);
        EXPECT_EQ(bm.bmBits, canvas.bits);
    }
    // Only the 32-bit uncompressed layout is made.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // A non-null start value, so that the check below proves the failed call clears the pointer.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}

TEST(GdiObjects, SelectionDeletionAndStockObjects) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HFONT a = MakeFont(-12, FW_NORMAL, "Arial");
    HFONT b = MakeFont(-20, FW_BOLD, "Arial", ANTIALIASED_QUALITY, true);
    HGDIOBJ original = SelectObject(dc, a);
    // A new DC starts with the system font selected, and the first selection hands it back.
    EXPECT_EQ(original, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(dc, b), a);
    // Deleting a selected font waits for it to be selected out.
    EXPECT_TRUE(DeleteObject(b));
    SIZE size{};
    // The font still measures text although DeleteObject has already reported success, because the
    // DC holds it.
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "W", 1, &size));
    EXPECT_GT(size.cy, 20);
    // Selecting another font still returns the old handle, and this is the moment the delayed
    // deletion takes effect.
    EXPECT_EQ(SelectObject(dc, a), b);
    EXPECT_FALSE(DeleteObject(b)); // gone now
    EXPECT_EQ(SelectObject(dc, original), a);
    EXPECT_TRUE(DeleteObject(a));

    // Asking again gives the same handle, and DeleteObject reports success without destroying
    // anything, so the object can still be selected afterwards.
    for (int stock : {WHITE_BRUSH, BLACK_BRUSH, SYSTEM_FONT, DEFAULT_GUI_FONT}) {
        HGDIOBJ object = GetStockObject(stock);
        ASSERT_NE(object, nullptr) << stock;
        EXPECT_EQ(GetStockObject(stock), object);
        EXPECT_TRUE(DeleteObject(object)); // ignored for stock objects
        EXPECT_NE(SelectObject(dc, object), nullptr) << stock;
    }
    // Starts as neither expected colour, so the black brush's 0 must come from the call.
    COLORREF c = 1;
    EXPECT_TRUE(rd::win32::BrushColor(GetStockObject(BLACK_BRUSH), &c));
    EXPECT_EQ(c, 0u);
    EXPECT_TRUE(rd::win32::BrushColor(GetStockObject(WHITE_BRUSH), &c));
    EXPECT_EQ(c, 0x00FFFFFFu);
    EXPECT_EQ(GetStockObject(99), nullptr);

    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_GT(GetDeviceCaps(dc, VERTRES), 0);
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
    // Each setter returns the value it replaces, which exposes the defaults: black text, white
    // background, opaque mode. The DrawTextA tests depend on these, as they set no colours.
    EXPECT_EQ(SetTextColor(dc, 0x123456), 0u);
    EXPECT_EQ(SetTextColor(dc, 0), 0x123456u);
    EXPECT_EQ(SetBkColor(dc, 0), 0x00FFFFFFu);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);

    // After deletion the handle is dead: a second delete fails, selection gives null and
    // capabilities read as 0.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 0);
}

TEST(GdiObjects, MulDivRoundsAndRefusesZero) {
    // Multiplies before dividing and rounds halves away from zero: 5 * 1 / 2 is 2.5 and gives 3,
    // and -2.5 gives -3. The first case turns 12 points into 16 pixels at 96 dots per inch. A zero
    // divisor and a quotient beyond 32 bits, such as 0x7FFFFFFF * 4 / 2, both give -1.
    EXPECT_EQ(MulDiv(12, 96, 72), 16);
    EXPECT_EQ(MulDiv(72, 48, 72), 48);
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(5, -1, 2), -3);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv(0x7FFFFFFF, 4, 2), -1);
}

TEST(GdiText, DrawTextCentresASingleLineAndCalculatesItsRectangle) {
    Canvas canvas(200, 60);
    canvas.Fill(0x00FFFFFF);
    // The DC's default font and colours: black on white.
    const char* text = "Loading... Please wait";
    SIZE extent{};
    ASSERT_TRUE(
        GetTextExtentPoint32A(canvas.dc, text, static_cast<int>(std::strlen(text)), &extent));
    // An empty rectangle at (10, 20): DT_CALCRECT grows it to the text's size instead of drawing.
    // The length of -1 means the text ends at its terminator.
    RECT calc{10, 20, 10, 20};
    EXPECT_EQ(DrawTextA(canvas.dc, text, -1, &calc, DT_CALCRECT | DT_SINGLELINE), extent.cy);
    EXPECT_EQ(calc.right - calc.left, extent.cx);
    EXPECT_EQ(calc.bottom - calc.top, extent.cy);

    RECT all{0, 0, 200, 60};
    EXPECT_GT(DrawTextA(canvas.dc, text, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
    // The minimums start beyond the canvas and the maximums at -1, so maxX remains -1 if no ink is
    // found.
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (canvas.At(x, y) != 0x00FFFFFF) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    // The cell's corner when centred. Ink may start inside the cell, because glyphs can have blank
    // margins, so the checks test containment and not equality.
    const int left = (200 - extent.cx) / 2, top = (60 - extent.cy) / 2;
    ASSERT_GE(maxX, 0);
    EXPECT_GE(minX, left);
    EXPECT_LT(maxX, left + extent.cx);
    EXPECT_GE(minY, top);
    EXPECT_LT(maxY, top + extent.cy);
    // Ink on both sides of the middle: the run is centred, not left-aligned.
    EXPECT_LT(minX, 100 - extent.cx / 3);
    EXPECT_GT(maxX, 100 + extent.cx / 3);
}

// Reads a bitmap through GetDIBits as 32-bit pixels, top row first.
std::vector<std::uint32_t> ReadTopDown(HBITMAP bitmap, int w, int h, bool askTopDown) {
    BITMAPINFO info{};
    info.bmiHeader = {
        sizeof(BITMAPINFOHEADER), w, askTopDown ? -h : h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // Prefilled with a marker, so that a pixel GetDIBits leaves unwritten shows up in the
    // comparisons.
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(w * h), 0xDEADBEEF);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), buffer.data(), &info, DIB_RGB_COLORS),
              h);
    SelectObject(dc, old);
    DeleteDC(dc);
    // A positive height returns the bottom row first, so rows y and h - 1 - y are swapped.
    // Stopping at h / 2 keeps each pair from being swapped back and leaves the middle row of an
    // odd height in place.
    if (!askTopDown) {
        for (int y = 0; y < h / 2; ++y) {
            std::swap_ranges(buffer.begin() + y * w, buffer.begin() + (y + 1) * w,
                             buffer.begin() + (h - 1 - y) * w);
        }
    }
    return buffer;
}

TEST(GdiCursor, ArrowIsAMonochromeCursorWithBothMasksInOneBitmap) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(arrow, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 0u);
    EXPECT_EQ(info.yHotspot, 0u);
    EXPECT_EQ(info.hbmColor, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(info.hbmMask, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 32);
    // Twice the cursor's height: with no colour bitmap, the AND mask fills the upper 32 rows and
    // the XOR mask the lower 32.
    EXPECT_EQ(bm.bmHeight, 64);
    EXPECT_EQ(bm.bmBitsPixel, 1);

    const auto bottomUp = ReadTopDown(info.hbmMask, 32, 64, false);
    const auto topDown = ReadTopDown(info.hbmMask, 32, 64, true);
    EXPECT_EQ(bottomUp, topDown);
    auto andAt = [&](int x, int y) { return topDown[static_cast<std::size_t>(y * 32 + x)]; };
    // Skips the 32 rows of the AND mask: the XOR bit for (1, 3) is at row 35, column 1.
    auto xorAt = [&](int x, int y) { return topDown[static_cast<std::size_t>((32 + y) * 32 + x)]; };
    // The tip is drawn black; inside the outline white; far corner untouched.
    EXPECT_EQ(andAt(0, 0), 0u);
    EXPECT_EQ(xorAt(0, 0), 0u);
    EXPECT_EQ(andAt(1, 3), 0u);
    EXPECT_EQ(xorAt(1, 3), 0x00FFFFFFu);
    EXPECT_EQ(andAt(31, 31), 0x00FFFFFFu);
    EXPECT_EQ(xorAt(31, 31), 0u);
    EXPECT_EQ(andAt(20, 2), 0x00FFFFFFu);

    // The accessor the window layer shows cursors with agrees.
    rd::win32::CursorImageData image;
    ASSERT_TRUE(rd::win32::CursorImage(arrow, &image));
    EXPECT_EQ(image.width, 32);
    // The same three pixels as above, with the masks merged into alpha: the tip is opaque black,
    // (1, 3) opaque white, and the far corner fully transparent.
    EXPECT_EQ(image.argb[0], 0xFF000000u);
    EXPECT_EQ(image.argb[3 * 32 + 1], 0xFFFFFFFFu);
    EXPECT_EQ(image.argb[31 * 32 + 31], 0u);

    // The bitmaps are the caller's; a deleted one is refused afterwards.
    EXPECT_TRUE(DeleteObject(info.hbmMask));
    EXPECT_FALSE(DeleteObject(info.hbmMask));
    EXPECT_EQ(GetObjectA(info.hbmMask, sizeof bm, &bm), 0);
    // A null instance offers the system's cursors only, and this id is not one of them.
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
}

TEST(GdiCursor, RegisteredIconGivesColourAndMaskBitmaps) {
    std::vector<std::uint32_t> pixels(16 * 16, 0u);
    pixels[0] = 0xFF112233; // opaque top-left texel, the rest transparent
    // Stores the pixels under id 201, where LoadIconA finds them for a non-null instance. Id 202
    // was never registered and gives null.
    ASSERT_TRUE(rd::win32::RegisterIconImage(201, 16, 16, pixels.data()));
    const HINSTANCE program = reinterpret_cast<HINSTANCE>(0x400000);
    HICON icon = LoadIconA(program, MAKEINTRESOURCEA(201));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(program, MAKEINTRESOURCEA(202)), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);

    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    // An icon has no hotspot of its own, so its centre is reported: 16 / 2 = 8.
    EXPECT_EQ(info.xHotspot, 8u);
    ASSERT_NE(info.hbmColor, nullptr);
    const auto colour = ReadTopDown(info.hbmColor, 16, 16, false);
    const auto mask = ReadTopDown(info.hbmMask, 16, 16, false);
    // Alpha moves from the colour to the mask: 0xFF112233 becomes colour 0x00112233 with mask 0,
    // meaning draw. Index 17 is pixel (1, 1), which is transparent, so its colour is 0 and its
    // mask white, meaning keep the screen.
    EXPECT_EQ(colour[0], 0x00112233u);
    EXPECT_EQ(mask[0], 0u);
    EXPECT_EQ(colour[17], 0u);
    EXPECT_EQ(mask[17], 0x00FFFFFFu);
    // GetIconInfo hands both bitmaps to the caller, who must delete each of them.
    EXPECT_TRUE(DeleteObject(info.hbmColor));
    EXPECT_TRUE(DeleteObject(info.hbmMask));
}

} // namespace

// The GDI subset's objects behind their handles: bitmaps, fonts, brushes,
// device contexts and cursors/icons. A handle is the object's address; every
// call first looks the address up among the live objects, so a stale or
// foreign handle is refused instead of followed. Internal to the GDI files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

struct FT_FaceRec_;

namespace rd::win32::gdi {

enum class Kind { Bitmap, Font, Brush, Dc, Icon };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    int selectedCount = 0;      // DCs that have it selected
    bool deletePending = false; // deleted while selected: freed when deselected
};

// 32-bit 0x00RRGGBB pixels in memory order. Monochrome bitmaps (cursor
// masks) keep their bits as 0x00000000 / 0x00FFFFFF too and only report one
// bit per pixel.
struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    int width = 0;
    int height = 0;
    int bitsPixel = 32;
    bool topDown = true;
    bool dibSection = false;
    std::vector<std::uint32_t> pixels;
    // Row y counted from the top of the image.
    std::uint32_t* Row(int y) {
        const int memoryRow = topDown ? y : height - 1 - y;
        return pixels.data() +
               static_cast<std::size_t>(memoryRow) * static_cast<std::size_t>(width);
    }
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    COLORREF color = 0;
    bool hollow = false;
};

struct Glyph {
    int advance = 0;
    int left = 0; // from the pen position to the coverage's first column
    int top = 0;  // from the baseline up to the coverage's first row
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // 0..255, width × height
};

struct Font : Object {
    Font() : Object(Kind::Font) {}
    ~Font() override;
    FT_FaceRec_* face = nullptr;
    // Where the face comes from and how it is sized, to open it again: a
    // stock font, which lives as long as the process and draws a notice or a
    // dialog's text now and then, holds its face (the font file mapped) only
    // while a text call makes glyphs it has not made before.
    std::string file;
    int faceIndex = 0;
    int requestType = 0; // FT_Size_Request_Type
    long requestHeight = 0;
    int ascent = 0;
    int descent = 0;
    bool antialiased = true;
    bool emboldenSynthetic = false;
    bool obliqueSynthetic = false;
    std::array<std::unique_ptr<Glyph>, 256> glyphs{};
    // The character's glyph, made on first use (the face opened if it is
    // not); an empty glyph when the face cannot be had.
    const Glyph& GlyphOf(unsigned char ch);
    bool OpenFace();
    // A stock font lets its face go (called as each text call ends); any
    // other font keeps it until it is deleted.
    void ReleaseStockFace();
};

// Where a DC draws: row 0 is the top row; stride in pixels may be negative.
struct Surface {
    std::uint32_t* top = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
    std::uint32_t* Row(int y) const { return top + stride * y; }
};

struct Dc : Object {
    Dc() : Object(Kind::Dc) {}
    HWND window = nullptr; // window DCs
    bool screen = false;   // GetDC(nullptr)
    Bitmap* bitmap = nullptr;
    Font* font = nullptr;
    Brush* brush = nullptr;
    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int mapMode = MM_TEXT;
    // Window DCs: the window's client-area image, and the hand-over to the
    // host after a drawing call.
    Surface (*windowSurface)(HWND) = nullptr;
    void (*windowDrawn)(HWND) = nullptr;
};

struct Icon : Object {
    Icon() : Object(Kind::Icon) {}
    bool isIcon = false;
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    bool monochrome = false;
    // Monochrome: AND and XOR masks (0 or 1), width × height each.
    std::vector<std::uint8_t> andMask;
    std::vector<std::uint8_t> xorMask;
    // Colour: 0xAARRGGBB, top row first.
    std::vector<std::uint32_t> argb;
};

// [SECTION] Handles
void Register(Object* object);
bool IsLive(const void* handle);
template <class T> T* Lookup(const void* handle, Kind kind) {
    if (handle == nullptr || !IsLive(handle)) {
        return nullptr;
    }
    auto* object = static_cast<Object*>(const_cast<void*>(handle));
    return object->kind == kind ? static_cast<T*>(object) : nullptr;
}
inline Dc* LookupDc(HDC dc) {
    return Lookup<Dc>(static_cast<void*>(dc), Kind::Dc);
}
inline Icon* LookupIcon(HICON icon) {
    return Lookup<Icon>(static_cast<void*>(icon), Kind::Icon);
}
// Frees the object now (unregistering it), or at its last deselection.
void Destroy(Object* object);

// [SECTION] DCs
// A DC with the platform's defaults: the 1 × 1 monochrome stock bitmap (memory
// DCs only), the system font, the white brush, black text on white, opaque.
Dc* NewDc(bool memory);
// Deselects everything and frees the DC.
void FreeDc(Dc* dc);
Surface TargetOf(Dc& dc);
Font* StockFont(int index);

// [SECTION] Fonts
// A registered font matched by fontconfig, or nullptr when no face loads.
Font* NewFont(int height, int weight, bool italic, DWORD quality, const char* faceName);

// [SECTION] Colours
inline std::uint32_t PixelOf(COLORREF color) {
    return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

} // namespace rd::win32::gdi

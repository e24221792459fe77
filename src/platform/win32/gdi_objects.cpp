// GDI objects: the live-handle table, memory DCs, DIB sections, selection,
// deletion, stock objects, GetObjectA, GetDIBits and the device facts.
//
// Index
//   [SECTION] Handles
//   [SECTION] DCs
//   [SECTION] Bitmaps
//   [SECTION] Selection and deletion
//   [SECTION] Stock objects
//   [SECTION] DC attributes and device facts
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_objects.h"

namespace rd::win32::gdi {
namespace {

// Holds the address of every registered object, which is also its handle value. Handles must
// therefore be made from the Object pointer, as the casts to Object* before each return do; a
// pointer to a derived type could differ and would not be found.
std::unordered_set<const void*>& LiveObjects() {
    // Never destroyed: stock objects live until the process ends.
    static auto* live = new std::unordered_set<const void*>;
    return *live;
}

// Being stock, this one bitmap can sit in many memory DCs at once, which SelectObject refuses for
// other bitmaps, and DeleteObject leaves it in place.
Bitmap* StockBitmap() {
    // The 1 × 1 monochrome bitmap every new memory DC starts with.
    static Bitmap* bitmap = [] {
        auto* b = new Bitmap;
        b->stock = true;
        b->width = 1;
        b->height = 1;
        b->bitsPixel = 1;
        b->pixels.assign(1, 0);
        Register(b);
        return b;
    }();
    return bitmap;
}

// Makes each brush on first request and keeps it, so the same index gives the same handle every
// time. An index outside 0 to 5 gives null.
Brush* StockBrush(int index) {
    static std::array<Brush*, 6> brushes{};
    if (index < 0 || index >= static_cast<int>(brushes.size())) {
        return nullptr;
    }
    if (brushes[index] == nullptr) {
        // Indexed by the stock brush number, WHITE_BRUSH first. The last entry only fills the slot
        // of the hollow brush, whose colour BrushColor refuses to report.
        static constexpr COLORREF colors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000, 0};
        auto* b = new Brush;
        b->stock = true;
        b->color = colors[index];
        b->hollow = index == NULL_BRUSH;
        Register(b);
        brushes[index] = b;
    }
    return brushes[index];
}

// Undoes one selection count and carries out a delete that Destroy had to postpone. Null is
// accepted because a DC may hold no bitmap or font. Example: a brush in two DCs is deleted and
// becomes pending; the first Deselect leaves the count at 1, the second reaches 0 and frees it.
// The pointer must not be used after this call.
void Deselect(Object* object) {
    if (object == nullptr) {
        return;
    }
    --object->selectedCount;
    if (object->selectedCount == 0 && object->deletePending) {
        Destroy(object);
    }
}

} // namespace

// [SECTION] Handles
void Register(Object* object) {
    LiveObjects().insert(object);
}
bool IsLive(const void* handle) {
    return LiveObjects().count(handle) != 0;
}

// Frees the object, or only marks it while some DC still has it selected; the handle then stays
// live until the last Deselect comes back here. The caller must pass a live object, since its
// fields are read without a check.
void Destroy(Object* object) {
    if (object->selectedCount > 0) {
        object->deletePending = true;
        return;
    }
    LiveObjects().erase(object);
    delete object;
}

// [SECTION] DCs
Dc* NewDc(bool memory) {
    auto* dc = new Dc;
    // A window or screen DC has no bitmap of its own; TargetOf finds its pixels by other means.
    dc->bitmap = memory ? StockBitmap() : nullptr;
    dc->font = StockFont(SYSTEM_FONT);
    dc->brush = StockBrush(WHITE_BRUSH);
    for (Object* o : {static_cast<Object*>(dc->bitmap), static_cast<Object*>(dc->font),
                      static_cast<Object*>(dc->brush)}) {
        // StockFont gives null when no face can be matched or opened, so a DC can exist without a
        // font.
        if (o != nullptr) {
            ++o->selectedCount;
        }
    }
    Register(dc);
    return dc;
}

// Releases the selections before the DC itself, otherwise their counts would never fall and
// objects with a pending delete would stay for good. The DC is never selected into anything, so
// Destroy frees it at once.
void FreeDc(Dc* dc) {
    Deselect(dc->bitmap);
    Deselect(dc->font);
    Deselect(dc->brush);
    dc->bitmap = nullptr;
    dc->font = nullptr;
    dc->brush = nullptr;
    Destroy(dc);
}

// Finds the pixels a DC draws into. A window's surface is asked for on each call and comes before
// any bitmap; an empty Surface means there is nothing to draw on.
Surface TargetOf(Dc& dc) {
    if (dc.windowSurface != nullptr) {
        return dc.windowSurface(dc.window);
    }
    if (dc.screen || dc.bitmap == nullptr || dc.bitmap->pixels.empty()) {
        return {};
    }
    Bitmap& b = *dc.bitmap;
    Surface s;
    s.width = b.width;
    s.height = b.height;
    s.top = b.Row(0);
    // The stride is in pixels and leads from one row to the next one down. Bottom-up storage keeps
    // the top row last, so it is negative: in a 4 × 3 bitmap the rows start at pixels 8, 4 and 0.
    s.stride = b.topDown ? b.width : -static_cast<std::ptrdiff_t>(b.width);
    return s;
}

} // namespace rd::win32::gdi

using namespace rd::win32::gdi;

// The given DC is only checked for being live; the new memory DC is the same whichever one is
// passed, or none.
HDC CreateCompatibleDC(HDC dc) {
    if (dc != nullptr && LookupDc(dc) == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<HDC>(static_cast<Object*>(NewDc(true)));
}

BOOL DeleteDC(HDC handle) {
    Dc* dc = LookupDc(handle);
    if (dc == nullptr) {
        return FALSE;
    }
    FreeDc(dc);
    return TRUE;
}

// [SECTION] Bitmaps
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
    (void)offset;
    // Cleared before the checks, so that each failure below leaves the caller with a null pointer.
    if (bits != nullptr) {
        *bits = nullptr;
    }
    if ((dc != nullptr && LookupDc(dc) == nullptr) || info == nullptr || usage != DIB_RGB_COLORS ||
        section != nullptr) {
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Only the 32-bit uncompressed layout is drawn into by this system.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biPlanes != 1 || h.biBitCount != 32 || h.biCompression != BI_RGB) {
        return nullptr;
    }
    // Widened before the sign is turned, because the most negative 32-bit height has no positive
    // counterpart in 32 bits.
    const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    const long long count = static_cast<long long>(h.biWidth) * height;
    // The side limits alone would let through 32768 × 32768, or 2^30 pixels. The count limit stops
    // at 2^28, which is 1 GiB at four bytes each.
    if (height > 32768 || h.biWidth > 32768 || count > (1LL << 28)) {
        return nullptr;
    }
    auto* b = new Bitmap;
    b->width = h.biWidth;
    b->height = static_cast<int>(height);
    b->topDown = h.biHeight < 0;
    b->dibSection = true;
    b->pixels.assign(static_cast<std::size_t>(count), 0u);
    Register(b);
    // The caller draws straight into the vector's storage, so pixels must never be resized or
    // reassigned while the bitmap lives.
    if (bits != nullptr) {
        *bits = b->pixels.data();
    }
    return static_cast<Object*>(b);
}

int GetObjectA(HGDIOBJ object, int bufferSize, LPVOID buffer) {
    auto* b = Lookup<Bitmap>(object, Kind::Bitmap);
    if (b == nullptr) {
        return 0;
    }
    if (buffer == nullptr) {
        return static_cast<int>(sizeof(BITMAP));
    }
    if (bufferSize < static_cast<int>(sizeof(BITMAP))) {
        return 0;
    }
    // The row size reported is the platform's: 17 pixels at one bit give (17 + 15) / 16 * 2 = 4
    // bytes. Storage here takes a 32-bit word per pixel at either depth.
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = b->width;
    bm.bmHeight = b->height;
    // Scan lines are padded to 16 bits in device-dependent bitmaps, to 32 bits
    // in DIB sections.
    bm.bmWidthBytes = b->bitsPixel == 1 ? ((b->width + 15) / 16) * 2 : b->width * 4;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(b->bitsPixel);
    bm.bmBits = b->dibSection ? b->pixels.data() : nullptr;
    std::memcpy(buffer, &bm, sizeof bm);
    return static_cast<int>(sizeof bm);
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info,
              UINT usage) {
    auto* b = Lookup<Bitmap>(bitmap, Kind::Bitmap);
    if (LookupDc(dc) == nullptr || b == nullptr || info == nullptr || usage != DIB_RGB_COLORS) {
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) {
        return 0;
    }
    if (bits == nullptr) {
        // The query form: the bitmap's own size and depth, bottom-up.
        if (h.biBitCount == 0) {
            h.biWidth = b->width;
            h.biHeight = b->height;
            h.biPlanes = 1;
            h.biBitCount = static_cast<WORD>(b->bitsPixel);
            h.biCompression = BI_RGB;
            // Rows are rounded up to 32 bits. The arrow cursor's 32 × 64 mask gives (32 + 31) / 32
            // * 4 = 4 bytes a row and 256 in all.
            h.biSizeImage =
                static_cast<DWORD>(((b->width * b->bitsPixel + 31) / 32) * 4 * b->height);
        }
        return b->height;
    }
    // After querying a one-bit bitmap the header says 1 bit, so the caller must set 32 before
    // asking for the pixels.
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biPlanes != 1) {
        return 0;
    }
    const bool topDown = h.biHeight < 0;
    const long long destRows = topDown ? -static_cast<long long>(h.biHeight) : h.biHeight;
    if (start >= static_cast<UINT>(b->height) || static_cast<long long>(start) >= destRows) {
        return 0;
    }
    // Positive after the check above. With 64 rows in the bitmap, 40 in the header and start 30,
    // 10 rows remain, even if 20 are asked for.
    const long long available = std::min<long long>(b->height, destRows) - start;
    const int count = static_cast<int>(std::min<long long>(lines, available));
    const int copyWidth = std::min(static_cast<int>(h.biWidth), b->width);
    auto* out = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < count; ++i) {
        // Scan line start + i in the caller's order: counted from the top for
        // a top-down layout, from the bottom otherwise.
        const int line = static_cast<int>(start) + i;
        const int fromTop = topDown ? line : b->height - 1 - line;
        // Indexed by i, not by line: start moves only the source, and output begins at the front
        // of the buffer.
        std::uint32_t* dst =
            out + static_cast<std::size_t>(i) * static_cast<std::size_t>(h.biWidth);
        const std::uint32_t* src = b->Row(fromTop);
        std::copy(src, src + copyWidth, dst);
        std::fill(dst + copyWidth, dst + h.biWidth, 0u);
    }
    return count;
}

// [SECTION] Selection and deletion
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
    Dc* dc = LookupDc(handle);
    if (dc == nullptr || object == nullptr || !IsLive(object)) {
        return nullptr;
    }
    auto* o = static_cast<Object*>(object);
    Object* previous = nullptr;
    switch (o->kind) {
    case Kind::Bitmap: {
        auto* b = static_cast<Bitmap*>(o);
        // Bitmaps go only into memory DCs, and into one at a time.
        if (dc->window != nullptr || dc->screen ||
            (b->selectedCount > 0 && dc->bitmap != b && !b->stock)) {
            return nullptr;
        }
        previous = dc->bitmap;
        dc->bitmap = b;
        break;
    }
    case Kind::Font:
        previous = dc->font;
        dc->font = static_cast<Font*>(o);
        break;
    case Kind::Brush:
        previous = dc->brush;
        dc->brush = static_cast<Brush*>(o);
        break;
    default:
        return nullptr;
    }
    // Raised before the old selection is released. Reselecting an object whose delete is pending
    // thus goes from 1 to 2 and back to 1; the other order would reach 0 and free it while
    // selected.
    ++o->selectedCount;
    HGDIOBJ result = previous;
    if (previous != nullptr) {
        // A deleted object selected out is gone once the caller gets it back,
        // as on the platform; the handle still compares as the old selection.
        Deselect(previous);
    }
    return result;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (object == nullptr || !IsLive(object)) {
        return FALSE;
    }
    auto* o = static_cast<Object*>(object);
    if (o->kind != Kind::Bitmap && o->kind != Kind::Font && o->kind != Kind::Brush) {
        return FALSE;
    }
    // Stock objects report success but stay. For others, success may also mean that the delete is
    // pending.
    if (!o->stock) {
        Destroy(o);
    }
    return TRUE;
}

// [SECTION] Stock objects
HGDIOBJ GetStockObject(int index) {
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) {
        return static_cast<Object*>(StockBrush(index));
    }
    if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) {
        return static_cast<Object*>(StockFont(index));
    }
    return nullptr;
}

namespace rd::win32 {
bool BrushColor(HBRUSH brush, COLORREF* color) {
    auto* b = gdi::Lookup<gdi::Brush>(brush, gdi::Kind::Brush);
    if (b == nullptr || b->hollow || color == nullptr) {
        return false;
    }
    *color = b->color;
    return true;
}
} // namespace rd::win32

// [SECTION] DC attributes and device facts
int SetMapMode(HDC handle, int mode) {
    Dc* dc = LookupDc(handle);
    // Only MM_TEXT (one logical unit is one pixel, y down) is drawn with.
    if (dc == nullptr || mode != MM_TEXT) {
        return 0;
    }
    const int previous = dc->mapMode;
    dc->mapMode = mode;
    return previous;
}

int GetDeviceCaps(HDC handle, int index) {
    if (LookupDc(handle) == nullptr) {
        return 0;
    }
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        // StockFont's GUI font relies on this figure: 8 points at 96 dpi is 10.67, rounded to an
        // 11-pixel em.
        return 96;
    case BITSPIXEL:
        return 32;
    case HORZRES:
    case VERTRES: {
        SDL_DisplayMode mode{};
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            return index == HORZRES ? mode.w : mode.h;
        }
        return index == HORZRES ? 1024 : 768;
    }
    default:
        return 0;
    }
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
    Dc* dc = LookupDc(handle);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    const COLORREF previous = dc->textColor;
    // Dropping the top byte keeps CLR_INVALID from being stored and later returned as a previous
    // colour that looks like a failure.
    dc->textColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
    Dc* dc = LookupDc(handle);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    const COLORREF previous = dc->bkColor;
    dc->bkColor = color & 0x00FFFFFF;
    return previous;
}

int SetBkMode(HDC handle, int mode) {
    Dc* dc = LookupDc(handle);
    if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) {
        return 0;
    }
    const int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

UINT SetTextAlign(HDC handle, UINT align) {
    Dc* dc = LookupDc(handle);
    if (dc == nullptr) {
        // Zero cannot signal failure here, as it is a valid alignment (left and top).
        return GDI_ERROR;
    }
    const UINT previous = dc->textAlign;
    dc->textAlign = align;
    return previous;
}

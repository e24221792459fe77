// Cursors and icons: the arrow cursor (a monochrome 32 × 32 cursor drawn
// here, hot spot at its tip), the application icon, icons registered by
// resource id, GetIconInfo with the platform's mask layout, and the image
// accessor the window layer shows cursors with.
#include <map>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_objects.h"

namespace rd::win32::gdi {
namespace {

constexpr int kCursorSize = 32;

// '#' black outline, '.' white fill, ' ' transparent.
constexpr const char* kArrow[] = {
    "#",        "##",        "#.#",        "#..#",        "#...#",        "#....#",    "#.....#",
    "#......#", "#.......#", "#........#", "#.........#", "#......#####", "#...#..#",  "#..##..#",
    "#.# #..#", "##   #..#", "#    #..#",  "      #..#",  "      #..#",   "       ##",
};

Icon* ArrowCursor() {
    static Icon* arrow = [] {
        auto* c = new Icon;
        c->stock = true;
        c->isIcon = false;
        c->width = kCursorSize;
        c->height = kCursorSize;
        c->monochrome = true;
        c->andMask.assign(kCursorSize * kCursorSize, 1);
        c->xorMask.assign(kCursorSize * kCursorSize, 0);
        int y = 0;
        for (const char* row : kArrow) {
            for (int x = 0; row[x] != '\0'; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * kCursorSize + x);
                if (row[x] == '#') {
                    c->andMask[i] = 0;
                } else if (row[x] == '.') {
                    c->andMask[i] = 0;
                    c->xorMask[i] = 1;
                }
            }
            ++y;
        }
        Register(c);
        return c;
    }();
    return arrow;
}

Icon* ApplicationIcon() {
    // A small window: blue title bar, white client area, dark frame.
    static Icon* icon = [] {
        auto* c = new Icon;
        c->stock = true;
        c->isIcon = true;
        c->width = kCursorSize;
        c->height = kCursorSize;
        c->hotX = kCursorSize / 2;
        c->hotY = kCursorSize / 2;
        c->argb.assign(kCursorSize * kCursorSize, 0);
        for (int y = 3; y < 29; ++y) {
            for (int x = 2; x < 30; ++x) {
                const bool frame = x == 2 || x == 29 || y == 3 || y == 28;
                const std::uint32_t colour = frame   ? 0xFF202020u
                                             : y < 9 ? 0xFF2050C0u
                                                     : 0xFFFFFFFFu;
                c->argb[static_cast<std::size_t>(y * kCursorSize + x)] = colour;
            }
        }
        Register(c);
        return c;
    }();
    return icon;
}

std::map<int, Icon*>& RegisteredIcons() {
    static auto* icons = new std::map<int, Icon*>;
    return *icons;
}

Bitmap* NewBitmap(int width, int height, int bitsPixel) {
    auto* b = new Bitmap;
    b->width = width;
    b->height = height;
    b->bitsPixel = bitsPixel;
    b->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    Register(b);
    return b;
}

} // namespace
} // namespace rd::win32::gdi

using namespace rd::win32::gdi;

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // The program has no cursor resources; of the system's cursors the
    // arrow is the one this system shows.
    if (instance == nullptr && name == IDC_ARROW) {
        return reinterpret_cast<HCURSOR>(static_cast<Object*>(ArrowCursor()));
    }
    return nullptr;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        return nullptr; // icons are named by id only
    }
    const int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    if (instance == nullptr) {
        return id == 32512 ? reinterpret_cast<HICON>(static_cast<Object*>(ApplicationIcon()))
                           : nullptr;
    }
    auto it = RegisteredIcons().find(id);
    return it == RegisteredIcons().end()
               ? nullptr
               : reinterpret_cast<HICON>(static_cast<Object*>(it->second));
}

BOOL GetIconInfo(HICON handle, ICONINFO* info) {
    Icon* icon = LookupIcon(handle);
    if (icon == nullptr || info == nullptr) {
        return FALSE;
    }
    const int w = icon->width;
    const int h = icon->height;
    info->fIcon = icon->isIcon ? TRUE : FALSE;
    info->xHotspot = static_cast<DWORD>(icon->hotX);
    info->yHotspot = static_cast<DWORD>(icon->hotY);
    // New bitmaps each time: the caller deletes them.
    if (icon->monochrome) {
        // One mask bitmap twice the height: the AND mask above the XOR mask.
        Bitmap* mask = NewBitmap(w, 2 * h, 1);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * w + x);
                mask->Row(y)[x] = icon->andMask[i] != 0 ? 0x00FFFFFFu : 0u;
                mask->Row(h + y)[x] = icon->xorMask[i] != 0 ? 0x00FFFFFFu : 0u;
            }
        }
        info->hbmMask = static_cast<Object*>(mask);
        info->hbmColor = nullptr;
        return TRUE;
    }
    // Colour: the AND mask is set where the image is transparent; the colour
    // bitmap is black there so that the platform's AND-then-XOR shows the
    // screen unchanged.
    Bitmap* mask = NewBitmap(w, h, 1);
    Bitmap* colour = NewBitmap(w, h, 32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t argb = icon->argb[static_cast<std::size_t>(y * w + x)];
            const bool transparent = (argb >> 24) < 0x80;
            mask->Row(y)[x] = transparent ? 0x00FFFFFFu : 0u;
            colour->Row(y)[x] = transparent ? 0u : (argb & 0x00FFFFFFu);
        }
    }
    info->hbmMask = static_cast<Object*>(mask);
    info->hbmColor = static_cast<Object*>(colour);
    return TRUE;
}

namespace rd::win32 {

bool CursorImage(HICON handle, CursorImageData* image) {
    gdi::Icon* icon = gdi::LookupIcon(handle);
    if (icon == nullptr || image == nullptr) {
        return false;
    }
    image->width = icon->width;
    image->height = icon->height;
    image->hotX = icon->hotX;
    image->hotY = icon->hotY;
    image->isIcon = icon->isIcon;
    if (!icon->monochrome) {
        image->argb = icon->argb;
        return true;
    }
    image->argb.assign(icon->andMask.size(), 0u);
    for (std::size_t i = 0; i < icon->andMask.size(); ++i) {
        if (icon->andMask[i] == 0) {
            image->argb[i] = icon->xorMask[i] != 0 ? 0xFFFFFFFFu : 0xFF000000u;
        } else if (icon->xorMask[i] != 0) {
            image->argb[i] = 0xFF000000u; // inverts the screen on the platform
        }
    }
    return true;
}

bool RegisterIconImage(int id, int width, int height, const std::uint32_t* argb) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || argb == nullptr) {
        return false;
    }
    auto* icon = new gdi::Icon;
    icon->stock = true;
    icon->isIcon = true;
    icon->width = width;
    icon->height = height;
    icon->hotX = width / 2;
    icon->hotY = height / 2;
    icon->argb.assign(argb,
                      argb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    gdi::Register(icon);
    // A replaced image stays alive: handles loaded before still refer to it.
    gdi::RegisteredIcons()[id] = icon;
    return true;
}

} // namespace rd::win32

// Window DCs: GetDC/ReleaseDC and BeginPaint/EndPaint. Each window that was
// drawn on keeps a 32-bit 0x00RRGGBB image of its client area here; every
// drawing call on one of its DCs hands the image to the host, which shows it
// until the device's frames take its place, and then lets it go (the loading
// notice appears this way before any device exists). GetDC(nullptr) is the
// screen: it answers device queries and serves as the reference for memory
// DCs, but draws nothing.
#include <algorithm>
#include <unordered_map>

#include "platform/host/host.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/host_entry.h"

namespace rd::win32::gdi {
namespace {

struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

std::unordered_map<HWND, WindowImage>& Images() {
    static auto* images = new std::unordered_map<HWND, WindowImage>;
    return *images;
}

// The image follows the client size, keeping what was drawn where it still
// fits; new area starts white, the window background's colour.
WindowImage* Fit(HWND window) {
    RECT client{};
    if (!GetClientRect(window, &client)) {
        return nullptr;
    }
    const int w = std::max(0, static_cast<int>(client.right - client.left));
    const int h = std::max(0, static_cast<int>(client.bottom - client.top));
    WindowImage& image = Images()[window];
    if (image.width != w || image.height != h) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                                          0x00FFFFFFu);
        for (int y = 0; y < std::min(h, image.height); ++y) {
            const auto* src = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
            std::copy(src, src + std::min(w, image.width),
                      pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w));
        }
        image.pixels = std::move(pixels);
        image.width = w;
        image.height = h;
    }
    return &image;
}

Surface WindowSurface(HWND window) {
    WindowImage* image = Fit(window);
    if (image == nullptr || image->pixels.empty()) {
        return {};
    }
    return {image->pixels.data(), image->width, image->width, image->height};
}

void WindowDrawn(HWND window) {
    auto it = Images().find(window);
    if (it != Images().end() && !it->second.pixels.empty()) {
        rd::host::PresentWindowSurface(window, it->second.pixels.data(), it->second.width,
                                       it->second.height, it->second.width * 4);
    }
}

} // namespace
} // namespace rd::win32::gdi

using namespace rd::win32::gdi;

HDC GetDC(HWND window) {
    if (window != nullptr && Fit(window) == nullptr) {
        return nullptr; // not a window
    }
    // A window DC draws on the window's image; no bitmap can go into it.
    Dc* dc = NewDc(false);
    if (window == nullptr) {
        dc->screen = true;
    } else {
        dc->window = window;
        dc->windowSurface = &WindowSurface;
        dc->windowDrawn = &WindowDrawn;
    }
    return reinterpret_cast<HDC>(static_cast<Object*>(dc));
}

int ReleaseDC(HWND window, HDC handle) {
    Dc* dc = LookupDc(handle);
    if (dc == nullptr || (!dc->screen && dc->window == nullptr) || dc->window != window) {
        return 0;
    }
    FreeDc(dc);
    return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (paint == nullptr) {
        return nullptr;
    }
    *paint = PAINTSTRUCT{};
    HDC dc = window != nullptr ? GetDC(window) : nullptr;
    if (dc == nullptr) {
        return nullptr;
    }
    // The whole client area is taken as needing paint.
    GetClientRect(window, &paint->rcPaint);
    paint->hdc = dc;
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (paint == nullptr) {
        return FALSE;
    }
    return ReleaseDC(window, paint->hdc) != 0 ? TRUE : FALSE;
}

namespace rd::win32 {

bool WindowSurfaceImage(HWND window, std::vector<std::uint32_t>* pixels, int* width, int* height) {
    auto it = gdi::Images().find(window);
    if (it == gdi::Images().end()) {
        return false;
    }
    if (pixels != nullptr) {
        *pixels = it->second.pixels;
    }
    if (width != nullptr) {
        *width = it->second.width;
    }
    if (height != nullptr) {
        *height = it->second.height;
    }
    return true;
}

void ForgetWindowSurface(HWND window) {
    gdi::Images().erase(window);
}

void WindowImageReplaced(HWND window) {
    gdi::Images().erase(window);
}

} // namespace rd::win32

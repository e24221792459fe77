// SetDeviceCursor: a Win32 cursor (hot spot, AND mask, and either a colour
// image or, for a monochrome cursor, an XOR mask below the AND mask) turned
// into an A8R8G8B8 image of its own size and installed as the device's
// hardware cursor. Every path releases what it made; the device keeps its
// own copy of the image.
#include <vector>

#include "platform/win32/win32.h"
#include "util/d3d_helpers.h"

namespace {

// "D3D" in a 3 by 5 face, one row mask per row, column x at bit 15 - x.
constexpr WORD WatermarkRows[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
constexpr int WatermarkWidth = 12;
constexpr int WatermarkHeight = 5;

bool WatermarkSet(int x, int y) {
    return x < WatermarkWidth && y < WatermarkHeight && (WatermarkRows[y] & (1u << (15 - x))) != 0;
}

// Reads all rows of a bitmap as 32-bit pixels, bottom row first, through a
// memory context compatible with the screen. False when the context cannot
// be made or the bitmap cannot be read.
bool ReadBitmapPixels(HDC screen, HBITMAP bitmap, LONG width, LONG height,
                      std::vector<DWORD>* pixels) {
    pixels->assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // positive: bottom row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    HDC memory = CreateCompatibleDC(screen);
    if (memory == nullptr) {
        return false;
    }
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const int lines = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels->data(), &info,
                                DIB_RGB_COLORS);
    SelectObject(memory, previous);
    DeleteDC(memory);
    return lines == height;
}

// Row r counted from the top of a bitmap of rows rows, in a bottom-row-first buffer.
DWORD PixelAt(const std::vector<DWORD>& pixels, LONG width, LONG rows, LONG x, LONG r) {
    return pixels[static_cast<size_t>(rows - 1 - r) * static_cast<size_t>(width) +
                  static_cast<size_t>(x)];
}

} // namespace

HRESULT SetDeviceCursor(IDirect3DDevice9* device, HCURSOR cursor, bool addWatermark) {
    HRESULT hr = E_FAIL;

    ICONINFO iconInfo = {};
    if (!GetIconInfo(cursor, &iconInfo)) {
        return E_FAIL;
    }
    IDirect3DSurface9* surface = nullptr;
    HDC screen = nullptr;
    std::vector<DWORD> maskPixels;
    std::vector<DWORD> colorPixels;

    do {
        BITMAP maskInfo = {};
        if (GetObjectA(iconInfo.hbmMask, static_cast<int>(sizeof(maskInfo)), &maskInfo) == 0) {
            break;
        }
        const LONG width = maskInfo.bmWidth;
        const LONG maskHeight = maskInfo.bmHeight;
        const bool monochrome = iconInfo.hbmColor == nullptr;
        // A monochrome cursor's mask holds the AND mask above the XOR mask.
        const LONG height = monochrome ? maskHeight / 2 : maskHeight;
        if (width <= 0 || height <= 0) {
            break;
        }

        hr = device->CreateOffscreenPlainSurface(static_cast<UINT>(width),
                                                 static_cast<UINT>(height), D3DFMT_A8R8G8B8,
                                                 D3DPOOL_SCRATCH, &surface, nullptr);
        if (FAILED(hr)) {
            break;
        }
        hr = E_FAIL;

        screen = GetDC(nullptr);
        // An unreadable bitmap would install garbage: that is a failure too.
        if (!ReadBitmapPixels(screen, iconInfo.hbmMask, width, maskHeight, &maskPixels)) {
            break;
        }
        if (!monochrome &&
            !ReadBitmapPixels(screen, iconInfo.hbmColor, width, height, &colorPixels)) {
            break;
        }

        D3DLOCKED_RECT locked = {};
        hr = surface->LockRect(&locked, nullptr, 0);
        if (FAILED(hr)) {
            break;
        }
        for (LONG y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) +
                                                 static_cast<ptrdiff_t>(y) * locked.Pitch);
            for (LONG x = 0; x < width; ++x) {
                const DWORD mask = PixelAt(maskPixels, width, maskHeight, x, y);
                const DWORD color = monochrome
                                        ? PixelAt(maskPixels, width, maskHeight, x, height + y)
                                        : PixelAt(colorPixels, width, height, x, y);
                DWORD pixel = mask != 0 ? 0x00000000u : (color | 0xFF000000u);
                if (addWatermark && WatermarkSet(static_cast<int>(x), static_cast<int>(y))) {
                    pixel |= 0xFF808080u;
                }
                row[x] = pixel;
            }
        }
        surface->UnlockRect();

        hr = device->SetCursorProperties(iconInfo.xHotspot, iconInfo.yHotspot, surface);
        if (SUCCEEDED(hr)) {
            hr = S_OK;
        }
    } while (false);

    if (iconInfo.hbmMask != nullptr) {
        DeleteObject(iconInfo.hbmMask);
    }
    if (iconInfo.hbmColor != nullptr) {
        DeleteObject(iconInfo.hbmColor);
    }
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    if (surface != nullptr) {
        surface->Release();
    }
    return hr;
}

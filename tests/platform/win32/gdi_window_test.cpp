// GDI on a window: DrawTextA through GetDC lands in the window's client-area
// image, centred, in the DC's default font and colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/win32.h"

namespace {

// Makes a window whose client area, not its outer frame, is meant to have the given size. The
// caller destroys it.
HWND MakeWindow(int width, int height) {
    static bool registered = false;
    // A class name can be registered only once in a process, so the flag is kept between calls. It
    // is set only on success, so a failed registration is tried again next time.
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        // White here is what lets the pixel scan below treat every other colour as ink.
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "GdiWindowTest";
        registered = RegisterClassA(&wc) != 0;
    }
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    // AdjustWindowRect moves the left and top edges outwards as well, often below zero, so the
    // outer size is the difference between edges, not right and bottom alone.
    return CreateWindowExA(0, "GdiWindowTest", "gdi", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
}

TEST(GdiWindow, DrawTextCentresTheLoadingNoticeInTheClientArea) {
    HWND window = MakeWindow(320, 200);
    ASSERT_NE(window, nullptr);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));

    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    char text[64];
    std::strcpy(text, "Loading... Please wait");
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent));
    RECT r = client;
    EXPECT_GT(DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
    // The DC is released before the pixels are read, so what was drawn must outlive it in the
    // window's own image.
    EXPECT_EQ(ReleaseDC(window, dc), 1);

    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(rd::win32::WindowSurfaceImage(window, &pixels, &width, &height));
    ASSERT_EQ(width, client.right - client.left);
    ASSERT_EQ(height, client.bottom - client.top);
    // Black text on white: the ink's box lies inside the centred cell and
    // reaches both halves of the window.
    int minX = width, maxX = -1, minY = height, maxY = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels[static_cast<std::size_t>(y * width + x)] != 0x00FFFFFFu) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    // The same centring as on a memory bitmap, but worked out from the client size the window
    // really got.
    const int left = (width - extent.cx) / 2, top = (height - extent.cy) / 2;
    ASSERT_GE(maxX, 0) << "nothing was drawn";
    EXPECT_GE(minX, left);
    EXPECT_LT(maxX, left + extent.cx);
    EXPECT_GE(minY, top);
    EXPECT_LT(maxY, top + extent.cy);
    EXPECT_LT(minX, width / 2 - extent.cx / 3);
    EXPECT_GT(maxX, width / 2 + extent.cx / 3);

    // A window DC takes no bitmap; a DC is released only by its window.
    dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    ASSERT_NE(memory, nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The null result means that nothing was selected, so the bitmap stays free and can be deleted
    // below without being selected out.
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
    // The refused release returns 0 and leaves the DC in use, which is why the release through its
    // own window still succeeds.
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    DeleteObject(bitmap);
    DeleteDC(memory);

    DestroyWindow(window);
}

} // namespace

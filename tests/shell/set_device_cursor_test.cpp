// The cursor conversion on the system's own cursors: the monochrome arrow
// (AND mask above XOR mask) and the colour application icon, with and
// without the watermark, and every failure returning what failed.
#include <gtest/gtest.h>

#include "cursor_device.h"
#include "platform/win32/win32.h"
#include "util/d3d_helpers.h"

namespace rd::test {
namespace {

HCURSOR Arrow() {
    return LoadCursorA(nullptr, IDC_ARROW);
}

struct PixelCase {
    UINT x, y;
    std::uint32_t plain;  // without the watermark
    std::uint32_t marked; // with it
    const char* what;
};

TEST(SetDeviceCursor, ConvertsTheMonochromeArrowPixelByPixel) {
    // The arrow's tip is at (0, 0): its outline is black, its inside white,
    // the rest transparent. The watermark covers the top-left 12 × 5.
    const PixelCase cases[] = {
        {0, 0, 0xFF000000u, 0xFF808080u, "black outline under a set watermark bit"},
        {4, 0, 0x00000000u, 0xFF808080u, "transparent under a set watermark bit"},
        {2, 0, 0x00000000u, 0x00000000u, "transparent under a clear watermark bit"},
        {1, 2, 0xFFFFFFFFu, 0xFFFFFFFFu, "white under a clear watermark bit"},
        {2, 3, 0xFFFFFFFFu, 0xFFFFFFFFu, "white under a set watermark bit stays white"},
        {2, 2, 0xFF000000u, 0xFF808080u, "black under a set watermark bit"},
        {1, 5, 0xFFFFFFFFu, 0xFFFFFFFFu, "white below the watermark"},
        {0, 5, 0xFF000000u, 0xFF000000u, "black below the watermark"},
        {20, 20, 0x00000000u, 0x00000000u, "transparent far away"},
    };
    CursorDevice plain, marked;
    ASSERT_EQ(SetDeviceCursor(&plain, Arrow(), false), S_OK);
    ASSERT_EQ(SetDeviceCursor(&marked, Arrow(), true), S_OK);
    for (CursorDevice* device : {&plain, &marked}) {
        EXPECT_EQ(device->createdFormat, D3DFMT_A8R8G8B8);
        EXPECT_EQ(device->createdPool, D3DPOOL_SCRATCH);
        ASSERT_TRUE(device->cursorSet);
        // 32 × 64 mask bitmap: a 32 × 32 cursor, nothing scaled.
        EXPECT_EQ(device->cursorWidth, 32u);
        EXPECT_EQ(device->cursorHeight, 32u);
        EXPECT_EQ(device->hotX, 0u);
        EXPECT_EQ(device->hotY, 0u);
        EXPECT_EQ(device->liveSurfaces, 0);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plain.CursorPixel(c.x, c.y), c.plain) << c.x << "," << c.y;
        EXPECT_EQ(marked.CursorPixel(c.x, c.y), c.marked) << c.x << "," << c.y;
    }
    // Nothing outside the watermark's corner differs.
    for (UINT y = 0; y < 32; ++y) {
        for (UINT x = 0; x < 32; ++x) {
            if (x >= 12 || y >= 5) {
                ASSERT_EQ(plain.CursorPixel(x, y), marked.CursorPixel(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(SetDeviceCursor, ConvertsAColourIconWithItsOwnHotSpot) {
    CursorDevice device;
    ASSERT_EQ(SetDeviceCursor(&device, LoadIconA(nullptr, IDI_APPLICATION), false), S_OK);
    ASSERT_TRUE(device.cursorSet);
    EXPECT_EQ(device.cursorWidth, 32u);
    EXPECT_EQ(device.cursorHeight, 32u); // a colour cursor keeps the mask's height
    EXPECT_EQ(device.hotX, 16u);
    EXPECT_EQ(device.hotY, 16u);
    EXPECT_EQ(device.CursorPixel(0, 0), 0x00000000u);   // outside the icon
    EXPECT_EQ(device.CursorPixel(2, 3), 0xFF202020u);   // its frame
    EXPECT_EQ(device.CursorPixel(16, 5), 0xFF2050C0u);  // its title bar
    EXPECT_EQ(device.CursorPixel(16, 20), 0xFFFFFFFFu); // its client area
    EXPECT_EQ(device.liveSurfaces, 0);
}

struct FailureCase {
    const char* name;
    HCURSOR cursor;
    HRESULT createResult;
    HRESULT cursorResult;
    HRESULT expected;
    int surfacesCreated;
};

TEST(SetDeviceCursor, FailuresReturnWhatFailedAndLeaveNothingBehind) {
    const FailureCase cases[] = {
        {"not a cursor", reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(0x1234)), S_OK, S_OK,
         E_FAIL, 0},
        {"no cursor", nullptr, S_OK, S_OK, E_FAIL, 0},
        {"surface refused", Arrow(), D3DERR_OUTOFVIDEOMEMORY, S_OK, D3DERR_OUTOFVIDEOMEMORY, 0},
        {"cursor refused", Arrow(), S_OK, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CursorDevice device;
        device.createResult = c.createResult;
        device.cursorResult = c.cursorResult;
        EXPECT_EQ(SetDeviceCursor(&device, c.cursor, true), c.expected);
        EXPECT_EQ(device.surfacesCreated, c.surfacesCreated);
        EXPECT_EQ(device.liveSurfaces, 0);
        EXPECT_FALSE(device.cursorSet);
    }
}

} // namespace
} // namespace rd::test

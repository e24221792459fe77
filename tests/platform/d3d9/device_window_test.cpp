// The device on a window of the window layer: it draws in the window's
// context, into the window's own framebuffer while the back buffer is the
// client area and into its texture otherwise, the host reads either back
// top row first; a windowed device takes its size from the client area, and
// a fullscreen device is lost while its window is minimised or has lost the
// display.
#include <gtest/gtest.h>

#include <malloc.h>

#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/formats.h"
#include "platform/host/headless/headless.h"
#include "platform/host/host.h"
#include "platform/win32/gdi.h"
#include "platform/win32/sanitized.h"
#include "platform/win32/win32.h"
#include "refusal_outcome.h"
#include "test_machine.h"

namespace {

class DeviceWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window = rd::d3d9::test::MakeClientWindow(80, 60);
        ASSERT_NE(window, nullptr);
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3D, nullptr);
    }
    void TearDown() override {
        if (direct3D)
            direct3D->Release();
        DestroyWindow(window);
    }

    D3DPRESENT_PARAMETERS Windowed() const {
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferFormat = D3DFMT_UNKNOWN; // the desktop's
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = TRUE;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D16; // the default device's, which the window holds
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return p;
    }

    IDirect3DDevice9* MakeDevice(D3DFORMAT depthStencil) {
        D3DPRESENT_PARAMETERS p = Windowed();
        p.AutoDepthStencilFormat = depthStencil;
        IDirect3DDevice9* device = nullptr;
        EXPECT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
                  D3D_OK);
        if (device) {
            device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            device->SetRenderState(D3DRS_LIGHTING, FALSE);
            device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        }
        return device;
    }

    // The last presented frame as 0x00RRGGBB, top row first.
    std::vector<DWORD> PresentedFrame() {
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
        EXPECT_TRUE(rd::host::ReadLastFrame(window, &rgba, &width, &height));
        std::vector<DWORD> pixels(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < pixels.size() && i * 4 + 2 < rgba.size(); ++i)
            pixels[i] =
                (DWORD(rgba[i * 4]) << 16) | (DWORD(rgba[i * 4 + 1]) << 8) | rgba[i * 4 + 2];
        return pixels;
    }

    HWND window = nullptr;
    IDirect3D9* direct3D = nullptr;
};

TEST_F(DeviceWindow, TheFrameIsDrawnInTheWindowWhileTheBackBufferIsTheClientArea) {
    D3DPRESENT_PARAMETERS p = Windowed();
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &p, &device),
              D3D_OK);
    // Zero sizes and the unknown format were filled in from the window.
    EXPECT_EQ(p.BackBufferWidth, 80u);
    EXPECT_EQ(p.BackBufferHeight, 60u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00202040, 1.0f, 0);
    const D3DRECT top = {0, 0, 80, 10};
    device->Clear(1, &top, D3DCLEAR_TARGET, 0x00ff0000, 1.0f, 0);
    device->EndScene();
    auto expectFrame = [&](bool inWindow) {
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(rd::host::FrameDrawnInWindow(window), inWindow);
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
        ASSERT_TRUE(rd::host::ReadLastFrame(window, &rgba, &width, &height));
        ASSERT_EQ(width, 80);
        ASSERT_EQ(height, 60);
        EXPECT_EQ(rgba[0], 0xff); // row 0 is the top: red
        EXPECT_EQ(rgba[2], 0x00);
        const std::size_t bottom = (59u * 80u) * 4u;
        EXPECT_EQ(rgba[bottom + 0], 0x20);
        EXPECT_EQ(rgba[bottom + 1], 0x20);
        EXPECT_EQ(rgba[bottom + 2], 0x40);
    };
    // The back buffer is the client area: drawn in the window itself.
    expectFrame(true);
    // The window grew and the device was not reset yet: the frame goes to
    // the device's texture, which the host stretches.
    RECT rect{};
    GetWindowRect(window, &rect);
    SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left + 40, rect.bottom - rect.top + 30,
                 SWP_NOMOVE | SWP_NOZORDER);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00202040, 1.0f, 0);
    device->Clear(1, &top, D3DCLEAR_TARGET, 0x00ff0000, 1.0f, 0);
    device->EndScene();
    expectFrame(false);
    EXPECT_EQ(device->Release(), 0u);
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    // The host no longer shows a frame of a device that is gone.
    EXPECT_FALSE(rd::host::ReadLastFrame(window, &rgba, &width, &height));
}

// Pixels [x0, x1) × [y0, y1) of the 80 × 60 back buffer at depth z.
void Rect(IDirect3DDevice9* device, float x0, float y0, float x1, float y1, float z,
          D3DCOLOR colour) {
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
    };
    const Vertex quad[4] = {{x0, y0, z, 1, colour},
                            {x1, y0, z, 1, colour},
                            {x1, y1, z, 1, colour},
                            {x0, y1, z, 1, colour}};
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
}

// The window's own buffers are made for the default device's D16: 16 bits
// of depth and no stencil, as the offscreen driver gives what is asked. A
// D16 device draws there, and its depth test compares what D16 holds:
// depth as an unsigned normalised 16-bit integer, z × 65535 rounded. Two
// depths within one of those steps are equal, so a nearer rectangle drawn
// with D3DCMP_LESS over a farther one in the same step stays hidden (in a
// 24-bit buffer the two are 51 steps apart and it would show); one two
// steps nearer shows.
TEST_F(DeviceWindow, AD16DeviceDrawsInTheWindowAndComparesSixteenBitDepths) {
    rd::host::WindowBuffers buffers;
    ASSERT_TRUE(rd::host::WindowBuffersOf(window, &buffers));
    EXPECT_EQ(buffers.depth, 16);
    EXPECT_EQ(buffers.stencil, 0);
    IDirect3DDevice9* device = MakeDevice(D3DFMT_D16);
    ASSERT_NE(device, nullptr);
    const float step = 1.0f / 65535.0f;
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Rect(device, 0, 0, 80, 60, 20000.4f * step, 0xffff0000);
    Rect(device, 0, 0, 40, 60, 20000.1f * step, 0xff00ff00); // the same step: hidden
    Rect(device, 40, 0, 80, 60, 19998.25f * step, 0xff0000ff);
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_TRUE(rd::host::FrameDrawnInWindow(window));
    const std::vector<DWORD> frame = PresentedFrame();
    ASSERT_EQ(frame.size(), 80u * 60u);
    EXPECT_EQ(frame[30 * 80 + 20], 0x00ff0000u);
    EXPECT_EQ(frame[30 * 80 + 60], 0x000000ffu);
    EXPECT_EQ(device->Release(), 0u);
}

// The same window cannot hold D24S8's stencil: that device draws into its
// own buffers, presents them as a texture, and its stencil is 8 bits as
// the format says: cleared to 255, D3DSTENCILOP_INCR wraps to 0 where
// D3DSTENCILOP_INCRSAT stays at 255, and later draws are masked by it.
TEST_F(DeviceWindow, AD24S8DeviceOnTheSameWindowHasItsOwnBuffersAndAnEightBitStencil) {
    IDirect3DDevice9* device = MakeDevice(D3DFMT_D24S8);
    ASSERT_NE(device, nullptr);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00404040,
                  1.0f, 0xff);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    Rect(device, 0, 0, 40, 60, 0.5f, 0xffffffff);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    Rect(device, 40, 0, 80, 60, 0.5f, 0xffffffff);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILREF, 0);
    Rect(device, 0, 0, 80, 60, 0.5f, 0xff00ff00);
    device->SetRenderState(D3DRS_STENCILREF, 0xff);
    Rect(device, 0, 0, 80, 30, 0.5f, 0xff0000ff);
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_FALSE(rd::host::FrameDrawnInWindow(window));
    const std::vector<DWORD> frame = PresentedFrame();
    ASSERT_EQ(frame.size(), 80u * 60u);
    EXPECT_EQ(frame[10 * 80 + 20], 0x0000ff00u); // wrapped to 0
    EXPECT_EQ(frame[50 * 80 + 20], 0x0000ff00u);
    EXPECT_EQ(frame[10 * 80 + 60], 0x000000ffu); // stayed at 255
    EXPECT_EQ(frame[50 * 80 + 60], 0x00404040u); // 255, outside the blue rectangle
    EXPECT_EQ(device->Release(), 0u);
}

// Which depth/stencil formats a window's buffers hold, by the formats' bits
// (D3DFMT_D15S1: 15 of depth and 1 of stencil, D24X4S4: 24 and 4, ...).
TEST(WindowDepthStencil, AFormatFitsBuffersWithItsDepthBitsOrMoreAndExactlyItsStencil) {
    struct Case {
        D3DFORMAT format;
        int depth, stencil;
        bool held;
    };
    const Case cases[] = {
        {D3DFMT_D16, 16, 0, true},     {D3DFMT_D16, 24, 8, true},
        {D3DFMT_D16, 32, 0, true},     {D3DFMT_D16, 0, 0, false},
        {D3DFMT_D16, 15, 0, false},    {D3DFMT_D24X8, 16, 0, false},
        {D3DFMT_D24X8, 24, 8, true},   {D3DFMT_D24S8, 24, 8, true},
        {D3DFMT_D24S8, 32, 8, true},   {D3DFMT_D24S8, 24, 0, false},
        {D3DFMT_D24S8, 16, 8, false},  {D3DFMT_D24X4S4, 24, 8, false},
        {D3DFMT_D24X4S4, 24, 4, true}, {D3DFMT_D15S1, 16, 1, true},
        {D3DFMT_D15S1, 24, 8, false},  {D3DFMT_D32, 24, 8, false},
        {D3DFMT_D32, 32, 0, true},     {D3DFMT_X8R8G8B8, 32, 8, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rd::d3d9::DepthStencilHeldBy(c.format, c.depth, c.stencil), c.held)
            << c.format << " in " << c.depth << "/" << c.stencil;
}

// The heap's bytes in use, as glibc counts them (every arena and every
// mapped block): a software driver's buffers and textures are among them.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// While the frame is drawn in the window, the window's buffers are the only
// copy of it: the device makes no storage of its own for a back buffer the
// window holds, and the GDI image the device's frame replaced goes, both
// the host's texture of it and the window layer's pixels. Each of those is
// a client area's worth of memory (7.7 MB of colour, half as much of depth
// here): two client areas go, none may come.
TEST_F(DeviceWindow, AFrameDrawnInTheWindowHasNoSecondCopy) {
#ifdef RD_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator keeps glibc's count empty";
#endif
    constexpr int Width = 1600, Height = 1200;
    const HWND big = rd::d3d9::test::MakeClientWindow(Width, Height);
    ASSERT_NE(big, nullptr);
    // Any drawing hands the host the window's whole GDI image.
    HDC dc = GetDC(big);
    RECT text{0, 0, Width, Height};
    DrawTextA(dc, "Loading", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ReleaseDC(big, dc);
    const std::size_t clientBytes = std::size_t(Width) * Height * 4;

    D3DPRESENT_PARAMETERS p = Windowed();
    p.hDeviceWindow = big;
    const std::size_t before = HeapInUse();
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, big, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &p, &device),
              D3D_OK);
    ASSERT_EQ(p.BackBufferWidth, UINT(Width));
    ASSERT_EQ(p.BackBufferHeight, UINT(Height));
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00202040, 1.0f, 0);
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(rd::host::FrameDrawnInWindow(big));
    {
        // Reading the frame back waits for the driver to finish it.
        std::vector<std::uint8_t> rgba;
        int width = 0, height = 0;
        ASSERT_TRUE(rd::host::ReadLastFrame(big, &rgba, &width, &height));
        EXPECT_EQ(rgba[0], 0x20);
    }
    EXPECT_FALSE(rd::win32::WindowSurfaceImage(big, nullptr, nullptr, nullptr));
    const std::size_t after = HeapInUse();
    EXPECT_LT(after + clientBytes, before)
        << "heap in use " << before << " bytes before the device, " << after
        << " after its first frame";
    EXPECT_EQ(device->Release(), 0u);
    DestroyWindow(big);
}

TEST_F(DeviceWindow, MultisampledBackBufferIsResolvedForTheHost) {
    D3DPRESENT_PARAMETERS p = Windowed();
    p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &p, &device),
              D3D_OK);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00406080, 1.0f, 0);
    device->EndScene();
    // A multisampled render target cannot be read into system memory.
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(80, 60, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                  nullptr),
              D3D_OK);
    EXPECT_EQ(RD_OUTCOME(device->GetRenderTargetData(back, copy)),
              rd::d3d9::test::Refused(rd::d3d9::Refusal::RenderTargetDataMultisampled));
    copy->Release();
    back->Release();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(rd::host::ReadLastFrame(window, &rgba, &width, &height));
    EXPECT_FALSE(rd::host::FrameDrawnInWindow(window)); // resolved into the texture
    EXPECT_EQ(rgba[(30u * 80u + 40u) * 4u + 0], 0x40);
    EXPECT_EQ(rgba[(30u * 80u + 40u) * 4u + 1], 0x60);
    EXPECT_EQ(rgba[(30u * 80u + 40u) * 4u + 2], 0x80);
    EXPECT_EQ(device->Release(), 0u);
}

TEST_F(DeviceWindow, FullscreenDeviceIsLostWhileTheWindowIsMinimised) {
    D3DDISPLAYMODE desktop{};
    direct3D->GetAdapterDisplayMode(0, &desktop);
    D3DPRESENT_PARAMETERS p = Windowed();
    p.Windowed = FALSE;
    p.BackBufferWidth = desktop.Width;
    p.BackBufferHeight = desktop.Height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &p, &device),
              D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    ShowWindow(window, SW_RESTORE);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // The display lost (as after Alt+Tab) loses it too.
    rd::host::ForceDisplayLoss(window, true);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    rd::host::ForceDisplayLoss(window, false);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device->Release(), 0u);
}

} // namespace

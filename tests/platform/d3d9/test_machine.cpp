/*
 * Builds the fixed surroundings of the device tests and reads their results back. MakeDevice joins
 * the description from SmallMachine to the parameters from WindowedParameters and creates a device
 * on adapter 0; a window from MakeClientWindow can be handed to it as the target. After drawing,
 * ReadBackFrame copies the back buffer to system memory and returns plain pixels. The caller owns
 * the device and releases it.
 */
#include "test_machine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/win32/win32.h"

namespace rd::d3d9::test {

MachineDescription SmallMachine(RendererKind renderer) {
    MachineDescription machine;
    machine.renderer = renderer;
    MachineAdapter adapter{};
    std::snprintf(adapter.identifier.Description, sizeof adapter.identifier.Description,
                  "Test adapter");
    adapter.desktopMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    adapter.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
    MachineDevice device{};
    device.type = D3DDEVTYPE_HAL;
    device.caps.DeviceType = D3DDEVTYPE_HAL;
    device.caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    device.caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    device.caps.MaxTextureWidth = 4096;
    device.caps.MaxTextureHeight = 4096;
    device.caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    device.caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    // Each colour format gets one entry without multisampling and one with four samples, so a test
    // can ask for either.
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        device.deviceTypes.push_back({D3DFMT_X8R8G8B8, format, true, true});
        device.multisample.push_back({format, true, true, D3DMULTISAMPLE_NONE, 1});
        device.multisample.push_back({format, true, true, D3DMULTISAMPLE_4_SAMPLES, 1});
    }
    device.depthStencilFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8};
    // Runs over the list just filled, so a depth format added there gets its two multisample
    // entries here; with three colour and three depth formats the table holds 12.
    for (D3DFORMAT format : device.depthStencilFormats) {
        device.multisample.push_back({format, true, true, D3DMULTISAMPLE_NONE, 1});
        device.multisample.push_back({format, true, true, D3DMULTISAMPLE_4_SAMPLES, 1});
    }
    device.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_R5G6B5,
                             D3DFMT_A8,       D3DFMT_L8,       D3DFMT_R32F,     D3DFMT_A1R5G5B5};
    device.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R32F};
    adapter.devices.push_back(device);
    machine.adapters.push_back(adapter);
    return machine;
}

D3DPRESENT_PARAMETERS WindowedParameters(UINT width, UINT height) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

// A failed creation is recorded with EXPECT_EQ, which does not stop the test, so callers must
// check for nullptr before using the device.
IDirect3DDevice9* MakeDevice(RendererKind renderer, UINT width, UINT height, HWND window,
                             D3DFORMAT depthStencil) {
    D3DPRESENT_PARAMETERS p = WindowedParameters(width, height);
    p.hDeviceWindow = window;
    p.AutoDepthStencilFormat = depthStencil;
    IDirect3DDevice9* device = nullptr;
    const HRESULT hr =
        CreateDeviceOnMachine(nullptr, SmallMachine(renderer), 0, D3DDEVTYPE_HAL, window,
                              D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    EXPECT_EQ(hr, D3D_OK);
    return device;
}

HWND MakeClientWindow(int width, int height) {
    static bool registered = false;
    // A class name can be registered only once per process, so later calls reuse it; a failed
    // registration leaves the flag false and is tried again.
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "Test Machine Window";
        registered = RegisterClassA(&wc) != 0;
    }
    // Starts as the client area and grows by the frame, caption and menu bar. Left and top turn
    // negative, so the window size is the difference of the edges: -4 to 304 gives 308 for a
    // client width of 300.
    RECT rect{0, 0, width, height};
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, TRUE);
    return CreateWindowExA(0, "Test Machine Window", "device", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                           0, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                           LoadMenuA(nullptr, MAKEINTRESOURCEA(141)), nullptr, nullptr);
}

std::vector<DWORD> ReadBackFrame(IDirect3DDevice9* device, UINT width, UINT height) {
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // GetRenderTargetData needs a system memory surface of the same size and format as its source,
    // so width and height must be those of the back buffer.
    device->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                        nullptr);
    EXPECT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    std::vector<DWORD> pixels(width * height);
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            DWORD p;
            // Rows are Pitch bytes apart, which may exceed width * 4. With a pitch of 512 and a
            // width of 100, pixel (3, 2) is read at byte 1036 and stored at index 203.
            std::memcpy(
                &p, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            // The top byte of X8R8G8B8 has no defined value; clearing it lets tests compare whole
            // pixels.
            pixels[y * width + x] = p & 0x00ffffff;
        }
    copy->UnlockRect();
    // Both surfaces must go, or they could keep the device alive past the caller's last Release.
    copy->Release();
    back->Release();
    return pixels;
}

} // namespace rd::d3d9::test

// The real machine (here llvmpipe, headless) described from OpenGL and the
// displays must enumerate into a catalogue that the startup choice accepts,
// and the choice must make a device that draws.
#include <gtest/gtest.h>

#include "catalog/device_catalog.h"
#include "catalog/display_settings.h"
#include "platform/d3d9/machine_description.h"
#include "platform/win32/win32.h"
#include "shell/initial_settings.h"

namespace rd::d3d9 {
namespace {

// The demo's check: pixel shader 2.0, and vertex shader 1.1 unless software.
bool DemoCheck(D3DCAPS9* caps, VertexProcessingKind kind, D3DFORMAT) {
    if (caps->PixelShaderVersion < D3DPS_VERSION(2, 0))
        return false;
    return caps->VertexShaderVersion >= D3DVS_VERSION(1, 1) || kind == SOFTWARE_VP;
}

TEST(RealMachine, DescribesAHalDeviceFromOpenGl) {
    MachineDescription machine;
    ASSERT_TRUE(DescribeRealMachine(&machine));
    ASSERT_FALSE(machine.adapters.empty());
    const MachineAdapter& adapter = machine.adapters[0];
    // The renderer and the display: the offscreen driver's display "0" is "display 1".
    const std::string description = adapter.identifier.Description;
    EXPECT_NE(description.find("llvmpipe"), std::string::npos) << description;
    EXPECT_NE(description.find(" on display 1"), std::string::npos) << description;
    EXPECT_STREQ(adapter.identifier.DeviceName, "display 1");
    ASSERT_EQ(adapter.devices.size(), 1u);
    const MachineDevice& hal = adapter.devices[0];
    EXPECT_EQ(hal.type, D3DDEVTYPE_HAL);
    EXPECT_GE(hal.caps.MaxTextureWidth, 2048u);
    EXPECT_TRUE(hal.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(hal.caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_EQ(hal.caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    for (D3DFORMAT format : {D3DFMT_A4R4G4B4, D3DFMT_R32F, D3DFMT_A8R8G8B8})
        EXPECT_NE(std::find(hal.textureFormats.begin(), hal.textureFormats.end(), format),
                  hal.textureFormats.end())
            << format;
    EXPECT_NE(
        std::find(hal.renderTargetFormats.begin(), hal.renderTargetFormats.end(), D3DFMT_R32F),
        hal.renderTargetFormats.end());
    EXPECT_NE(
        std::find(hal.depthStencilFormats.begin(), hal.depthStencilFormats.end(), D3DFMT_D24S8),
        hal.depthStencilFormats.end());
    // Drawn as D16, but not offered: no depth/stencil surface can be locked.
    EXPECT_EQ(std::find(hal.depthStencilFormats.begin(), hal.depthStencilFormats.end(),
                        D3DFMT_D16_LOCKABLE),
              hal.depthStencilFormats.end());
}

// The real machine's HAL device and a described device that leaves its caps
// unsaid come from one table: they differ only where the real machine
// measures its OpenGL. And the values are ones the device keeps to.
TEST(RealMachine, CapsAreTheDescribedDefaultsSaveWhatOpenGlMeasures) {
    MachineDescription real;
    ASSERT_TRUE(DescribeRealMachine(&real));
    ASSERT_FALSE(real.adapters.empty());
    ASSERT_FALSE(real.adapters[0].devices.empty());
    const D3DCAPS9& measured = real.adapters[0].devices[0].caps;
    MachineDescription described;
    std::string error;
    ASSERT_TRUE(ParseMachineDescription(
        R"({"adapters": [{"desktopMode": [800, 600, 60, "X8R8G8B8"],
                          "devices": [{"type": "HAL"}]}]})",
        &described, &error))
        << error;
    D3DCAPS9 defaults = described.adapters[0].devices[0].caps;
    EXPECT_EQ(defaults.MaxStreamStride, 255u);
    EXPECT_EQ(defaults.MaxStreams, 16u);
    EXPECT_EQ(defaults.MaxUserClipPlanes, 0u);  // user clip planes are not done
    EXPECT_EQ(defaults.MaxVolumeExtent, 0u);    // nor volume textures
    EXPECT_EQ(defaults.NumSimultaneousRTs, 1u); // nor multiple render targets
    // What the real machine measures.
    defaults.PresentationIntervals = measured.PresentationIntervals;
    defaults.MaxTextureWidth = measured.MaxTextureWidth;
    defaults.MaxTextureHeight = measured.MaxTextureHeight;
    defaults.MaxTextureAspectRatio = measured.MaxTextureAspectRatio;
    defaults.MaxAnisotropy = measured.MaxAnisotropy;
    defaults.TextureFilterCaps = measured.TextureFilterCaps;
    defaults.RasterCaps = measured.RasterCaps;
    const unsigned char* a = reinterpret_cast<const unsigned char*>(&defaults);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&measured);
    for (std::size_t i = 0; i < sizeof(D3DCAPS9); ++i)
        ASSERT_EQ(a[i], b[i]) << "the caps differ at byte " << i;
}

TEST(RealMachine, EnumeratesIntoACatalogueTheStartupChoiceAccepts) {
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    {
        DeviceCatalog catalog;
        catalog.SetDirect3D(direct3D);
        catalog.usesDepthBuffer = true;
        catalog.deviceCheck = DemoCheck;
        ASSERT_EQ(catalog.Enumerate(), S_OK);
        ASSERT_GT(catalog.adapters->GetCount(), 0u);
        DisplaySettings settings{};
        const RECT client = {0, 0, 64, 48};
        ASSERT_EQ(ChooseInitialSettings(&settings, catalog, direct3D, client, false), S_OK);
        ASSERT_TRUE(settings.isWindowed);
        const ModeChoice& choice = settings.windowedChoice;
        EXPECT_EQ(choice.device->deviceType, D3DDEVTYPE_HAL);
        EXPECT_EQ(choice.vertexProcessing, PURE_HARDWARE_VP);
        EXPECT_EQ(choice.presentInterval, D3DPRESENT_INTERVAL_IMMEDIATE);

        // The choice makes a device on a window of that size, and it draws.
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Real Machine Window";
        RegisterClassA(&wc);
        RECT rect = client;
        AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
        HWND window = CreateWindowExA(0, "Real Machine Window", "real", WS_OVERLAPPEDWINDOW, 0, 0,
                                      rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 64;
        p.BackBufferHeight = 48;
        p.BackBufferFormat = choice.combo->backBufferFormat;
        p.BackBufferCount = 1;
        p.MultiSampleType = choice.multisampleType;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = TRUE;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = choice.depthStencilFormat;
        p.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
        p.PresentationInterval = choice.presentInterval;
        IDirect3DDevice9* device = nullptr;
        ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                                         &p, &device),
                  D3D_OK);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00202040, 1.0f, 0),
            D3D_OK);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(device->Release(), 0u);
        DestroyWindow(window);
    }
    EXPECT_EQ(direct3D->Release(), 0u);
}

} // namespace
} // namespace rd::d3d9

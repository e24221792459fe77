// A small machine for device tests: one adapter with a HAL device that takes
// the usual formats, drawing with the renderer asked for.
#pragma once

#include "platform/d3d9/machine_description.h"

#include <gtest/gtest.h>

#include <vector>

namespace rd::d3d9::test {

MachineDescription SmallMachine(RendererKind renderer);

// Windowed parameters for a back buffer of the given size with a D24S8
// depth/stencil buffer.
D3DPRESENT_PARAMETERS WindowedParameters(UINT width, UINT height);

// A device on SmallMachine, or nullptr (the test fails). With a window, the
// device draws in that window's context (its back buffer then is the client
// area when the sizes agree and the window's buffers hold the depth/stencil
// format: D16 for a window of the host's).
IDirect3DDevice9* MakeDevice(RendererKind renderer, UINT width = 64, UINT height = 64,
                             HWND window = nullptr, D3DFORMAT depthStencil = D3DFMT_D24S8);

// A visible window with the menu bar whose client area is width × height.
HWND MakeClientWindow(int width, int height);

// The device's back buffer of width × height, read back through
// GetRenderTargetData (the test fails if that does), as 0x00RRGGBB, top row
// first.
std::vector<DWORD> ReadBackFrame(IDirect3DDevice9* device, UINT width, UINT height);

// A fixture with a device on SmallMachine drawing with the null renderer;
// its last Release at the end of the test must return 0: nothing the test
// made may be left holding the device.
class NullDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = MakeDevice(RendererKind::Null);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
    }
    IDirect3DDevice9* device = nullptr;
};

} // namespace rd::d3d9::test

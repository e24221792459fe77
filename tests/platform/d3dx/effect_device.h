// A device for the effect tests: one HAL adapter that takes the usual
// formats, drawing through OpenGL or the null renderer.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/machine_description.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace rd::fx::test {

inline IDirect3DDevice9* MakeEffectDevice(d3d9::RendererKind renderer, UINT size = 64) {
    d3d9::MachineDescription machine;
    machine.renderer = renderer;
    d3d9::MachineAdapter adapter{};
    std::snprintf(adapter.identifier.Description, sizeof adapter.identifier.Description,
                  "Effect test adapter");
    adapter.desktopMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    adapter.modes = {{1024, 768, 60, D3DFMT_X8R8G8B8}};
    d3d9::MachineDevice device{};
    device.type = D3DDEVTYPE_HAL;
    device.caps.DeviceType = D3DDEVTYPE_HAL;
    device.caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    device.caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE;
    device.caps.MaxTextureWidth = 4096;
    device.caps.MaxTextureHeight = 4096;
    device.caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    device.caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    device.deviceTypes.push_back({D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true, true});
    device.multisample.push_back({D3DFMT_X8R8G8B8, true, true, D3DMULTISAMPLE_NONE, 1});
    device.depthStencilFormats = {D3DFMT_D24S8};
    device.multisample.push_back({D3DFMT_D24S8, true, true, D3DMULTISAMPLE_NONE, 1});
    device.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R32F};
    device.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R32F};
    adapter.devices.push_back(device);
    machine.adapters.push_back(adapter);

    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = size;
    p.BackBufferHeight = size;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* made = nullptr;
    HRESULT hr = d3d9::CreateDeviceOnMachine(nullptr, machine, 0, D3DDEVTYPE_HAL, nullptr,
                                             D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &made);
    EXPECT_EQ(hr, D3D_OK);
    return made;
}

// The device's reference count, read without changing it.
inline ULONG RefCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

} // namespace rd::fx::test

// A machine description: everything Direct3DCreate9's enumeration queries
// answer from. The real machine is described from SDL's displays and the
// OpenGL context (DescribeRealMachine); tests and the capture tool load a
// description from a JSON file so that they can stand for any machine, while
// the same OpenGL (or null) renderer draws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace rd::d3d9 {

// One accepted multisample type for a surface format, with its quality-level
// count as CheckDeviceMultiSampleType reports it.
struct MultisampleSupport {
    D3DFORMAT surfaceFormat = D3DFMT_UNKNOWN; // back-buffer or depth/stencil format
    bool windowed = true;
    bool fullscreen = true;
    D3DMULTISAMPLE_TYPE type = D3DMULTISAMPLE_NONE;
    DWORD qualityLevels = 1;
};

// An adapter/back-buffer format pair CheckDeviceType accepts, for windowed
// use, fullscreen use or both.
struct DeviceTypeSupport {
    D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;
    D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
    bool windowed = true;
    bool fullscreen = true;
};

// A depth/stencil format CheckDepthStencilMatch refuses with one back buffer.
struct DepthStencilMismatch {
    D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
    D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
};

struct MachineDevice {
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    D3DCAPS9 caps{};
    std::vector<DeviceTypeSupport> deviceTypes;
    // Formats CheckDeviceFormat accepts, by usage: depth/stencil formats with
    // D3DUSAGE_DEPTHSTENCIL, texture formats with usage 0 and render targets
    // with D3DUSAGE_RENDERTARGET (any adapter format).
    std::vector<D3DFORMAT> depthStencilFormats;
    std::vector<D3DFORMAT> textureFormats;
    std::vector<D3DFORMAT> renderTargetFormats;
    std::vector<DepthStencilMismatch> depthStencilMismatches;
    std::vector<MultisampleSupport> multisample;
    // D3DMULTISAMPLE_NONE with one quality level is accepted for every
    // surface format the device knows (its back-buffer, depth/stencil and
    // render-target formats) without being listed; false takes that away.
    bool multisampleNone = true;
};

struct MachineAdapter {
    D3DADAPTER_IDENTIFIER9 identifier{};
    D3DDISPLAYMODE desktopMode{};
    std::vector<D3DDISPLAYMODE> modes; // every format's modes, in the driver's order
    std::vector<MachineDevice> devices;
    int hostDisplay = 0; // the host display the adapter stands for
};

// The device and primitive capability bits of every device this layer makes,
// described or real: they say what the device itself does (system-memory
// execution, hardware transform and lighting, a pure device, culling either
// way or none, colour write masks), not what the machine's OpenGL offers.
constexpr DWORD kDeviceDevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                                 D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                                 D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_HWRASTERIZATION |
                                 D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
constexpr DWORD kDevicePrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                                           D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE;

// What draws the device's frames: OpenGL through the host's contexts, or the
// null renderer that only records calls (tests without pixels).
enum class RendererKind { OpenGL, Null };

struct MachineDescription {
    std::vector<MachineAdapter> adapters;
    RendererKind renderer = RendererKind::OpenGL;
};

// Parses a description; on failure returns false and says why in *error
// (with the JSON position where there is one). The format is in
// docs/machine-description.md.
bool ParseMachineDescription(std::string_view json, MachineDescription* out, std::string* error);
bool LoadMachineDescription(const char* path, MachineDescription* out, std::string* error);

// Makes Direct3DCreate9 answer from this description instead of the real
// machine (a copy is kept); nullptr returns to the real machine.
void UseMachineDescription(const MachineDescription* description);

// Describes the real machine: one adapter per host display, its modes and
// desktop mode, and a HAL device whose caps and format support come from the
// OpenGL context. False when no OpenGL context can be made.
bool DescribeRealMachine(MachineDescription* out);

// Creates the device for one adapter and device type of a description; the
// Direct3D object's CreateDevice validates its arguments and then calls this.
HRESULT CreateDeviceOnMachine(IDirect3D9* direct3D, const MachineDescription& machine, UINT adapter,
                              D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                              D3DPRESENT_PARAMETERS* presentationParameters,
                              IDirect3DDevice9** returnedDevice);

} // namespace rd::d3d9

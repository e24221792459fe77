// A small machine for device tests: one adapter with a HAL device that takes
// the usual formats, drawing with the renderer asked for.
#pragma once

#include "platform/d3d9/machine_description.h"

namespace rd::d3d9::test {

MachineDescription SmallMachine(RendererKind renderer);

// Windowed parameters for a back buffer of the given size with a D24S8
// depth/stencil buffer.
D3DPRESENT_PARAMETERS WindowedParameters(UINT width, UINT height);

// A device on SmallMachine, or nullptr (the test fails).
IDirect3DDevice9* MakeDevice(RendererKind renderer, UINT width = 64, UINT height = 64);

} // namespace rd::d3d9::test

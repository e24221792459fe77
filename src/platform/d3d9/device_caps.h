// The capabilities of the device this layer makes, in one table: the
// defaults of a machine description's devices (fields a description leaves
// out) and the real machine's HAL device, which replaces only what it
// measures on the machine's OpenGL (texture size, anisotropy, presentation
// intervals).
#pragma once

#include "platform/d3d9/d3d9_types.h"

namespace rd::d3d9 {

// A shader model 3 HAL device with hardware transform and lighting, each
// value one the device honours.
D3DCAPS9 DeviceCapsDefaults(D3DDEVTYPE type, UINT adapter);

// The anisotropic minification and magnification bits of TextureFilterCaps,
// and RasterCaps' anisotropy bit: a real machine without anisotropic
// filtering takes them away.
constexpr DWORD kAnisotropicFilterCaps = 0x00000400 | 0x04000000;
constexpr DWORD kAnisotropyRasterCaps = 0x00020000;

} // namespace rd::d3d9

// Direct3D's state values as OpenGL's: comparisons, blend factors and
// operations, stencil operations, texture addressing, primitive types, and
// D3DCOLOR as four floats. Out-of-range values take the platform's default.
#pragma once

#include <epoxy/gl.h>

#include "platform/d3d9/d3d9_types.h"

namespace rd::d3d9 {

GLenum CompareOf(DWORD func);              // D3DCMP_*; others: GL_ALWAYS
GLenum BlendOf(DWORD blend);               // D3DBLEND_*; others: GL_ONE
GLenum BlendOpOf(DWORD op);                // D3DBLENDOP_*; others: GL_FUNC_ADD
GLenum StencilOpOf(DWORD op);              // D3DSTENCILOP_*; others: GL_KEEP
GLenum AddressOf(DWORD address);           // D3DTADDRESS_*; others: GL_REPEAT
GLenum PrimitiveOf(D3DPRIMITIVETYPE type); // others: GL_TRIANGLES
// An ARGB colour as (r, g, b, a) in [0, 1].
void Vec4OfColor(D3DCOLOR c, float out[4]);

} // namespace rd::d3d9

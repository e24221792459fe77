// Writing one texel of a texture format from a four-component value, as
// D3DXFillTexture and the texture-file loader do.
#pragma once

#include "platform/d3d9/d3d9_types.h"

namespace rd::d3dx {

// Bytes per texel of the formats EncodeTexel writes; 0 for any other.
unsigned TexelBytes(D3DFORMAT format);

// Writes (x, y, z, w) read as (r, g, b, a) into destination in the format's
// layout, unsigned-normalised channels clamped to [0, 1] and rounded,
// float channels as they are. Single-channel formats take the first
// component (alpha formats the fourth). False for a format it does not write.
bool EncodeTexel(D3DFORMAT format, float x, float y, float z, float w, void* destination);

} // namespace rd::d3dx

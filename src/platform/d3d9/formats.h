// Memory layout of the surface formats the device creates: texel size (or
// block size for the compressed formats) and what a lock's pitch is.
#pragma once

#include "platform/d3d9/d3d9_types.h"

namespace rd::d3d9 {

struct FormatLayout {
    D3DFORMAT format;
    UINT bytesPerBlock; // bytes of one texel, or of one 4 × 4 block when compressed
    bool compressed;
    bool depth;
    UINT depthBits;
    UINT stencilBits;
};

// The layout of a format the device knows, or nullptr.
const FormatLayout* FindFormatLayout(D3DFORMAT format);

// Bytes from one row (of texels, or of blocks) to the next.
UINT FormatPitch(const FormatLayout& layout, UINT width);
// Rows of a level (block rows for compressed formats).
UINT FormatRows(const FormatLayout& layout, UINT height);

// The display format a fullscreen back buffer of this format shows in: the
// alpha channel is not shown.
D3DFORMAT DisplayFormatOf(D3DFORMAT backBufferFormat);

// Bytes of one FVF vertex, or 0 when the format has no position.
UINT FvfStride(DWORD fvf);
// Floats of texture coordinate set n of an FVF (1 to 4).
UINT FvfTexCoordSize(DWORD fvf, UINT set);

} // namespace rd::d3d9

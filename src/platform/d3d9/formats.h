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

// Whether a depth/stencil buffer of depthBits and stencilBits (a window's
// own, as the driver made it) holds a depth/stencil format as the format's
// own storage would: at least the format's depth bits (more only tell
// nearer depths apart), and exactly its stencil bits when it has stencil,
// since stencil arithmetic is modulo the buffer's size (D3DSTENCILOP_INCRSAT
// stops at 2^n - 1, INCR and DECR wrap there, the reference and the masks
// are taken to n bits). A format without stencil takes any stencil buffer:
// no draw reads it. False for a format that is no depth/stencil format.
bool DepthStencilHeldBy(D3DFORMAT format, int depthBits, int stencilBits);

// The display format a fullscreen back buffer of this format shows in: the
// alpha channel is not shown.
D3DFORMAT DisplayFormatOf(D3DFORMAT backBufferFormat);

// Bytes of one FVF vertex, or 0 when the format has no position.
UINT FvfStride(DWORD fvf);
// Floats of texture coordinate set n of an FVF (1 to 4).
UINT FvfTexCoordSize(DWORD fvf, UINT set);

} // namespace rd::d3d9

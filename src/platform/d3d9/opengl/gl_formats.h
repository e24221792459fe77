// How each Direct3D format lives in OpenGL: internal format, upload format
// and type, and the swizzle that gives the channels Direct3D's samplers
// return (R32F samples as (r, 1, 1, 1), A8 as (0, 0, 0, a), L8 as (l, l, l, 1)).
#pragma once

#include <epoxy/gl.h>

#include "platform/d3d9/d3d9_types.h"

namespace rd::d3d9 {

struct GlFormat {
    D3DFORMAT format;
    GLenum internalFormat;
    GLenum uploadFormat; // 0 for compressed formats
    GLenum uploadType;
    GLint swizzle[4];
};

const GlFormat* FindGlFormat(D3DFORMAT format);

// The storage a format's texels may take instead of its own while every
// sampler that reads them samples points, or 0. The 4-bit formats widen to
// 8 bits by repeating each nibble (v -> 17 v), which keeps every texel's
// value (v / 15 = 17 v / 255): point samples are the same, and a software
// rasteriser fetches 8-bit texels in fewer steps (llvmpipe: 0.5 M of 11.5 M
// instructions a frame, the demo's text). A linear filter may weigh 8-bit
// texels with other rounding than 4-bit ones, so a texture goes back to
// its own storage the first time a draw filters it.
GLenum PointSampledStorage(D3DFORMAT format);

// The renderbuffer storage of a back-buffer format, or 0 when OpenGL has no
// colour buffer for it. The device's back buffers and the real machine's
// probe of what can be rendered to both go by this.
GLenum BackBufferStorage(D3DFORMAT format);

// How each depth/stencil format lives in OpenGL. The device's automatic
// depth/stencil buffers and the real machine's probe both go by this one
// table.
struct GlDepthStencil {
    D3DFORMAT format;
    GLenum storage;    // the renderbuffer storage
    GLenum attachment; // GL_DEPTH_ATTACHMENT, or GL_DEPTH_STENCIL_ATTACHMENT with stencil
    // The real machine offers it when the probe finds it complete. A
    // lockable format is drawn like its plain one, but not offered: no
    // depth/stencil surface of this device can be locked.
    bool offered;
};

// The format's entry, or nullptr when OpenGL keeps no depth buffer for it.
const GlDepthStencil* FindGlDepthStencil(D3DFORMAT format);

// Every entry, in the order the probe tries them.
const GlDepthStencil* GlDepthStencilsBegin();
const GlDepthStencil* GlDepthStencilsEnd();

} // namespace rd::d3d9

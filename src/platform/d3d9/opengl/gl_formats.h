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

// The renderbuffer storage of a back-buffer format, or 0 when OpenGL has no
// colour buffer for it. The device's back buffers and the real machine's
// probe of what can be rendered to both go by this.
GLenum BackBufferStorage(D3DFORMAT format);

} // namespace rd::d3d9

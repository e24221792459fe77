/*
 * Holds two constant tables, one for colour and texture formats and one for depth/stencil formats,
 * and the lookups that search them. A lookup is a linear scan that returns a pointer into its
 * table, so the result lasts as long as the program and must not be freed. Back-buffer storage and
 * the wider point-sampling storage are chosen apart from the tables, and there 0 means that no
 * storage applies.
 */
#include "platform/d3d9/opengl/gl_formats.h"

#include <iterator>

namespace rd::d3d9 {
namespace {

constexpr GLint R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, ONE = GL_ONE, ZERO = GL_ZERO;

// One row per format, found by its first field. The _REV types put the first component in the
// lowest bits, so GL_BGRA with 1_5_5_5_REV reads blue from bits 0-4 and alpha from bit 15, as
// A1R5G5B5 lays them out. X formats swizzle alpha to ONE because their spare bits may hold
// anything. A8L8 uploads luminance as red and alpha as green, hence {R, R, R, G}. DXT2 and DXT3
// share a block layout, as do DXT4 and DXT5.
const GlFormat kFormats[] = {
    // Memory order B, G, R, A: the ARGB DWORD in little-endian bytes.
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    {D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, ONE}},
    {D3DFMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    {D3DFMT_X8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, ONE}},
    {D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, ONE}},
    {D3DFMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, ONE}},
    {D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A}},
    {D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A}},
    {D3DFMT_X4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, ONE}},
    {D3DFMT_A2R10G10B10, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}},
    {D3DFMT_A2B10G10R10, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}},
    {D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {ZERO, ZERO, ZERO, R}},
    {D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, ONE}},
    {D3DFMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}},
    {D3DFMT_L16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {R, R, R, ONE}},
    {D3DFMT_G16R16, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {R, G, ONE, ONE}},
    {D3DFMT_A16B16G16R16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {R, G, B, A}},
    {D3DFMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, {R, ONE, ONE, ONE}},
    {D3DFMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, {R, G, ONE, ONE}},
    {D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {R, G, B, A}},
    {D3DFMT_R32F, GL_R32F, GL_RED, GL_FLOAT, {R, ONE, ONE, ONE}},
    {D3DFMT_G32R32F, GL_RG32F, GL_RG, GL_FLOAT, {R, G, ONE, ONE}},
    {D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}},
    {D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, {R, G, B, A}},
    {D3DFMT_DXT2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, {R, G, B, A}},
    {D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, {R, G, B, A}},
    {D3DFMT_DXT4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, {R, G, B, A}},
    {D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, {R, G, B, A}},
};

// The row order is also the order of the probe's list. D16_LOCKABLE can still be looked up
// although it is not offered.
const GlDepthStencil kDepthStencils[] = {
    {D3DFMT_D16, GL_DEPTH_COMPONENT16, GL_DEPTH_ATTACHMENT, true},
    {D3DFMT_D16_LOCKABLE, GL_DEPTH_COMPONENT16, GL_DEPTH_ATTACHMENT, false},
    {D3DFMT_D24X8, GL_DEPTH_COMPONENT24, GL_DEPTH_ATTACHMENT, true},
    {D3DFMT_D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT, true},
    {D3DFMT_D32, GL_DEPTH_COMPONENT32, GL_DEPTH_ATTACHMENT, true},
};

} // namespace

const GlDepthStencil* FindGlDepthStencil(D3DFORMAT format) {
    for (const GlDepthStencil& entry : kDepthStencils)
        if (entry.format == format)
            return &entry;
    // Callers must test for this before they use the entry.
    return nullptr;
}

const GlDepthStencil* GlDepthStencilsBegin() {
    return std::begin(kDepthStencils);
}

const GlDepthStencil* GlDepthStencilsEnd() {
    return std::end(kDepthStencils);
}

GLenum PointSampledStorage(D3DFORMAT format) {
    return format == D3DFMT_A4R4G4B4 || format == D3DFMT_X4R4G4B4 ? GL_RGBA8 : 0;
}

const GlFormat* FindGlFormat(D3DFORMAT format) {
    for (const GlFormat& f : kFormats)
        if (f.format == format)
            return &f;
    return nullptr;
}

// X8R8G8B8 gets storage without alpha here, unlike its texture row: a renderbuffer has no swizzle
// to force alpha to one, but a missing alpha channel reads as one when blending.
GLenum BackBufferStorage(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return GL_RGBA8;
    case D3DFMT_X8R8G8B8:
        return GL_RGB8;
    case D3DFMT_R5G6B5:
        return GL_RGB565;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        return GL_RGB5_A1;
    case D3DFMT_A2R10G10B10:
        return GL_RGB10_A2;
    default:
        return 0;
    }
}

} // namespace rd::d3d9

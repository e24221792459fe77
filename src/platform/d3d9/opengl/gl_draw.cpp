// A draw: the pipeline state it needs (render states, viewport, samplers,
// textures, vertex input), set only where it changed, then the draw call.
#include "platform/d3d9/opengl/gl_renderer.h"

#include <cstdint>
#include <cstring>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/objects.h"
#include "platform/d3d9/opengl/gl_enums.h"

namespace rd::d3d9 {

namespace {

// Indexed by the Cap constants passed to SetCap, so the order here has to match theirs.
constexpr GLenum kCapNames[] = {GL_BLEND,      GL_DEPTH_TEST,          GL_STENCIL_TEST,
                                GL_CULL_FACE,  GL_POLYGON_OFFSET_FILL, GL_SCISSOR_TEST,
                                GL_MULTISAMPLE};

// Sets cached to value and says whether it differed (NaN always does).
template <typename T> bool Changes(T& cached, T value) {
    if (cached == value)
        return false;
    // From here on the cache claims the new value, so a caller that gets true must make the OpenGL
    // call.
    cached = value;
    return true;
}

} // namespace

void GlRenderer::SetCap(int cap, bool on) {
    if (!Changes(gl_.caps[cap], static_cast<std::int8_t>(on)))
        return;
    if (on)
        glEnable(kCapNames[cap]);
    else
        glDisable(kCapNames[cap]);
}

void GlRenderer::SetColorMask(bool r, bool g, bool b, bool a) {
    // One bit per channel lets a single compare cover all four: red and blue alone give 1 | 4 = 5.
    const auto mask = static_cast<std::int8_t>(r | g << 1 | b << 2 | a << 3);
    if (Changes(gl_.colorMask, mask))
        glColorMask(r, g, b, a);
}

// OpenGL's clears obey this mask too, as they do the colour and stencil masks. Code that changes
// one of them directly would leave the cache wrong and the next needed call unsent.
void GlRenderer::SetDepthMask(bool on) {
    if (Changes(gl_.depthMask, static_cast<std::int8_t>(on)))
        glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void GlRenderer::SetStencilMask(GLuint mask) {
    if (Changes(gl_.stencilWriteMask, mask))
        glStencilMask(mask);
}

void GlRenderer::SetViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    GLint* v = gl_.viewport;
    if (v[0] == x && v[1] == y && v[2] == width && v[3] == height)
        return;
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
    glViewport(x, y, width, height);
}

void GlRenderer::SetDepthRange(double nearZ, double farZ) {
    if (gl_.depthRange[0] == nearZ && gl_.depthRange[1] == farZ)
        return;
    gl_.depthRange[0] = nearZ;
    gl_.depthRange[1] = farZ;
    glDepthRange(nearZ, farZ);
}

// Without clip control the cache is left alone as well. The depth convention stays at -1 to 1,
// which is what the generated vertex shaders write for.
void GlRenderer::SetClipOrigin(GLenum origin) {
    if (clipControl_ && Changes(gl_.clipOrigin, origin))
        glClipControl(origin, GL_NEGATIVE_ONE_TO_ONE);
}

// GL_FRAMEBUFFER sets the draw and the read binding together, and one cached name stands for both.
// Binding either on its own elsewhere would make the cache untrue.
void GlRenderer::SetFramebuffer(GLuint framebuffer) {
    if (Changes(gl_.framebuffer, framebuffer))
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

// This is the generic binding that buffer updates go through. glBindBufferBase changes it as well,
// which is why Draw corrects the cached name after its own calls.
void GlRenderer::BindUniformBuffer(GLuint buffer) {
    if (Changes(gl_.uniformBuffer, buffer))
        glBindBuffer(GL_UNIFORM_BUFFER, buffer);
}

void GlRenderer::BindCopyWriteBuffer(GLuint buffer) {
    if (Changes(gl_.copyWriteBuffer, buffer))
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
}

// Sampler objects are shared by parameters: units with equal settings bind the same object, and
// its parameters are sent only when it is created or taken over for new settings.
void GlRenderer::BindSamplerFor(int unit, const SamplerParameters& p) {
    const SamplerObject* found = nullptr;
    for (const SamplerObject& object : samplerObjects_)
        if (object.parameters == p) {
            found = &object;
            break;
        }
    if (!found) {
        SamplerObject* object = nullptr;
        if (samplerObjects_.size() < kMaxSamplerObjects) {
            SamplerObject made{p, 0};
            glGenSamplers(1, &made.name);
            object = &samplerObjects_.emplace_back(made);
        } else {
            // The next one in turn that no unit has bound: with more objects
            // than units there is always one.
            for (;;) {
                SamplerObject& candidate = samplerObjects_[nextSamplerReuse_];
                // The position is kept between calls, so reuse goes round the whole pool instead
                // of replacing the same few objects.
                nextSamplerReuse_ = (nextSamplerReuse_ + 1) % samplerObjects_.size();
                bool bound = false;
                for (const GLuint name : boundSamplers_)
                    bound = bound || name == candidate.name;
                // Rewriting an object that is bound would change the sampling of that other unit
                // too.
                if (!bound) {
                    object = &candidate;
                    break;
                }
            }
            // The old settings no longer match this object, so a later search for them will not
            // find it with the wrong contents.
            object->parameters = p;
        }
        const GLuint sampler = object->name;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, p.minFilter);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, p.magFilter);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, p.wrapS);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, p.wrapT);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, p.border);
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, p.minLod);
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, p.lodBias);
        // With maxAnisotropy_ at zero the parameter is not sent at all.
        if (maxAnisotropy_)
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, p.anisotropy);
        found = object;
    }
    if (Changes(boundSamplers_[unit], found->name))
        glBindSampler(static_cast<GLuint>(unit), found->name);
}

void GlRenderer::SendConstants(int which, const float (*registers)[4], int count) {
    // Only the span from the first to the last register that differs goes:
    // a draw that changes a few (a material's colour) sends those.
    float(*sent)[4] = sentConstants_[which];
    // With count 8 and registers 2 and 5 changed, first ends at 2 and last at 6, so 64 bytes go at
    // offset 32. Register 3 and 4 go along unchanged. Until the first send the copy in sent means
    // nothing, and the full range goes.
    int first = 0, last = count;
    if (constantsKnown_[which]) {
        while (first < count && std::memcmp(sent[first], registers[first], 16) == 0)
            ++first;
        if (first == count)
            return;
        // A register that differs is known to exist at first, so this stops with last at least
        // first + 1 and the span is not empty.
        while (last > first && std::memcmp(sent[last - 1], registers[last - 1], 16) == 0)
            --last;
    }
    BindUniformBuffer(constantBuffers_[which]);
    glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(first) * 16,
                    static_cast<GLsizeiptr>(last - first) * 16, registers[first]);
    // The copy must follow the buffer exactly, since the next call compares against it instead of
    // reading OpenGL.
    std::memcpy(sent[first], registers[first], static_cast<std::size_t>(last - first) * 16);
    constantsKnown_[which] = true;
}

// Each OpenGL value is sent only when it differs from what OpenGL holds.
void GlRenderer::ApplyRenderStates(const DeviceState& s) {
    const DWORD* rs = s.renderStates;
    const bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    SetCap(CapBlend, blend);
    // While blending is off its settings are not sent. The cache keeps what OpenGL holds, so the
    // next blended draw still finds any difference.
    if (blend) {
        const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
        const GLenum src = BlendOf(rs[D3DRS_SRCBLEND]), dst = BlendOf(rs[D3DRS_DESTBLEND]);
        // Without separate alpha blending the alpha channel takes the colour's factors and
        // operation, and the alpha render states are ignored.
        const GLenum srcAlpha = separate ? BlendOf(rs[D3DRS_SRCBLENDALPHA]) : src;
        const GLenum dstAlpha = separate ? BlendOf(rs[D3DRS_DESTBLENDALPHA]) : dst;
        const GLenum op = BlendOpOf(rs[D3DRS_BLENDOP]);
        const GLenum opAlpha = separate ? BlendOpOf(rs[D3DRS_BLENDOPALPHA]) : op;
        if (gl_.blendSrc != src || gl_.blendDst != dst || gl_.blendSrcAlpha != srcAlpha ||
            gl_.blendDstAlpha != dstAlpha) {
            glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
            gl_.blendSrc = src;
            gl_.blendDst = dst;
            gl_.blendSrcAlpha = srcAlpha;
            gl_.blendDstAlpha = dstAlpha;
        }
        if (gl_.blendOp != op || gl_.blendOpAlpha != opAlpha) {
            glBlendEquationSeparate(op, opAlpha);
            gl_.blendOp = op;
            gl_.blendOpAlpha = opAlpha;
        }
        float factor[4];
        Vec4OfColor(rs[D3DRS_BLENDFACTOR], factor);
        if (std::memcmp(factor, gl_.blendColor, sizeof factor) != 0) {
            glBlendColor(factor[0], factor[1], factor[2], factor[3]);
            std::memcpy(gl_.blendColor, factor, sizeof factor);
        }
    }
    // A target without a depth buffer turns the test off whatever D3DRS_ZENABLE says; the stencil
    // test below follows the same rule.
    const bool depth = hasDepth_ && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    SetCap(CapDepthTest, depth);
    // Changes has already stored the converted function, so the cached value is the one to send.
    if (depth && Changes(gl_.depthFunc, CompareOf(rs[D3DRS_ZFUNC])))
        glDepthFunc(gl_.depthFunc);
    SetDepthMask(rs[D3DRS_ZWRITEENABLE] && depth);
    const bool stencil = hasStencil_ && rs[D3DRS_STENCILENABLE];
    SetCap(CapStencilTest, stencil);
    if (stencil) {
        const GLenum func = CompareOf(rs[D3DRS_STENCILFUNC]);
        // The reference, function and read mask travel in one OpenGL call, so a change in any of
        // them sends all three.
        const auto ref = static_cast<GLint>(rs[D3DRS_STENCILREF]);
        const GLuint valueMask = rs[D3DRS_STENCILMASK];
        if (gl_.stencilFunc != func || gl_.stencilRef != ref || gl_.stencilValueMask != valueMask) {
            glStencilFunc(func, ref, valueMask);
            gl_.stencilFunc = func;
            gl_.stencilRef = ref;
            gl_.stencilValueMask = valueMask;
        }
        const GLenum fail = StencilOpOf(rs[D3DRS_STENCILFAIL]);
        const GLenum depthFail = StencilOpOf(rs[D3DRS_STENCILZFAIL]);
        const GLenum pass = StencilOpOf(rs[D3DRS_STENCILPASS]);
        if (gl_.stencilFail != fail || gl_.stencilDepthFail != depthFail ||
            gl_.stencilPass != pass) {
            glStencilOp(fail, depthFail, pass);
            gl_.stencilFail = fail;
            gl_.stencilDepthFail = depthFail;
            gl_.stencilPass = pass;
        }
        // Set only while the stencil test is on; otherwise the previous write mask stays in OpenGL
        // and in the cache.
        SetStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    }
    // In the texture, window coordinates equal screen coordinates, so a
    // triangle that is clockwise on screen is counter-clockwise to OpenGL.
    // In the window the upper-left clip origin turns the rows over and, by
    // OpenGL's rule, the facing with them: the same front face holds.
    if (Changes(gl_.frontFace, static_cast<GLenum>(GL_CCW)))
        glFrontFace(GL_CCW);
    const DWORD cull = rs[D3DRS_CULLMODE];
    SetCap(CapCullFace, cull == D3DCULL_CW || cull == D3DCULL_CCW);
    // Clockwise triangles are the front faces under the rule above, so D3DCULL_CW removes
    // GL_FRONT. With culling off the face is left as it was, as it has no effect.
    if ((cull == D3DCULL_CW || cull == D3DCULL_CCW) &&
        Changes(gl_.cullFace, static_cast<GLenum>(cull == D3DCULL_CW ? GL_FRONT : GL_BACK)))
        glCullFace(gl_.cullFace);
    GLenum polygonMode = GL_FILL;
    if (rs[D3DRS_FILLMODE] == D3DFILL_POINT)
        polygonMode = GL_POINT;
    else if (rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME)
        polygonMode = GL_LINE;
    if (Changes(gl_.polygonMode, polygonMode))
        glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    SetColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                 (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
    // Render states are DWORDs, and these two carry the bits of a float: 0x3F800000 means 1.0, not
    // a large integer. Copying the bytes reads them without breaking the aliasing rules.
    float bias, slope;
    std::memcpy(&bias, &rs[D3DRS_DEPTHBIAS], sizeof bias);
    std::memcpy(&slope, &rs[D3DRS_SLOPESCALEDEPTHBIAS], sizeof slope);
    const bool offset = bias != 0.0f || slope != 0.0f;
    SetCap(CapPolygonOffset, offset);
    // Direct3D's bias is a plain depth value, while OpenGL counts in steps of the depth buffer.
    // The factor is 2 to the power 24, so a bias of 0.0001 becomes about 1678 units.
    if (offset && (gl_.offsetFactor != slope || gl_.offsetUnits != bias * 16777216.0f)) {
        gl_.offsetFactor = slope;
        gl_.offsetUnits = bias * 16777216.0f;
        glPolygonOffset(gl_.offsetFactor, gl_.offsetUnits);
    }
    SetCap(CapScissor, false);
    // Both the target's sample type and the render state must ask for multisampling.
    SetCap(CapMultisample,
           parameters_.MultiSampleType != D3DMULTISAMPLE_NONE && rs[D3DRS_MULTISAMPLEANTIALIAS]);
}

void GlRenderer::ApplyViewport(const DeviceState& s, bool pretransformed) {
    const D3DVIEWPORT9& vp = s.viewport;
    SetViewport(static_cast<GLint>(vp.X),
                RowOf(static_cast<LONG>(vp.Y), static_cast<LONG>(vp.Height)),
                static_cast<GLsizei>(vp.Width), static_cast<GLsizei>(vp.Height));
    // Pre-transformed depth goes to the buffer as it is.
    if (pretransformed)
        SetDepthRange(0.0, 1.0);
    else
        SetDepthRange(vp.MinZ, vp.MaxZ);
}

void GlRenderer::ApplySamplers(const DeviceState& s) {
    for (int unit = 0; unit < D3D_MAX_SAMPLERS; ++unit) {
        // A unit without a texture is skipped, so its sampler may be out of date. Draw therefore
        // runs this when textures change and not just when samplers do.
        if (!s.textures[unit])
            continue;
        const DWORD* ss = s.samplerStates[unit];
        // The level count takes part in choosing the filter. A mipmap filter on a texture with a
        // single level could make it incomplete to OpenGL, so such a texture gets plain GL_NEAREST
        // or GL_LINEAR.
        const bool mipmapped = s.textures[unit]->LevelCount() > 1;
        const bool linearMin = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
        // The first half of the OpenGL name is the filter within a level, the second the one
        // between levels: linear minification with a point mip filter gives
        // GL_LINEAR_MIPMAP_NEAREST.
        if (mipmapped && ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
            minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (mipmapped && ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
            minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        SamplerParameters p{};
        p.minFilter = static_cast<GLint>(minFilter);
        p.magFilter = ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
        p.wrapS = static_cast<GLint>(AddressOf(ss[D3DSAMP_ADDRESSU]));
        p.wrapT = static_cast<GLint>(AddressOf(ss[D3DSAMP_ADDRESSV]));
        Vec4OfColor(ss[D3DSAMP_BORDERCOLOR], p.border);
        // Direct3D names the largest level that may be used, which is OpenGL's smallest level of
        // detail: 2 keeps levels 0 and 1 from being read.
        p.minLod = static_cast<float>(ss[D3DSAMP_MAXMIPLEVEL]);
        // The state holds the bits of a float, as the depth bias does.
        std::memcpy(&p.lodBias, &ss[D3DSAMP_MIPMAPLODBIAS], sizeof p.lodBias);
        const bool anisotropic = ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC ||
                                 ss[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
        // A fixed 1 when neither filter is anisotropic lets samplers that differ only in an
        // ineffective D3DSAMP_MAXANISOTROPY share an object.
        p.anisotropy = anisotropic ? static_cast<float>(ss[D3DSAMP_MAXANISOTROPY]) : 1.0f;
        BindSamplerFor(unit, p);
    }
}

void GlRenderer::ApplyTextures(const DeviceState& s) {
    // Unknown units are marked with ~0u instead of 0, because 0 is a real binding here: it means
    // no texture, and it would wrongly match an empty unit.
    if (!unitsKnown_) {
        for (GLuint& name : boundTextures_)
            name = ~0u;
        unitsKnown_ = true;
    }
    for (int unit = 0; unit < D3D_MAX_SAMPLERS; ++unit) {
        const GLuint name =
            s.textures[unit] ? static_cast<GLuint>(s.textures[unit]->rendererHandle) : 0;
        if (name == boundTextures_[unit])
            continue;
        // The active unit is moved only for a bind and is not put back, so code that binds
        // textures elsewhere has to select its own unit.
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, name);
        boundTextures_[unit] = name;
    }
}

void GlRenderer::ApplyVertexInput(const DeviceState& s, const DrawRequest& request) {
    // The address of streamBuffer_ serves as the identity of caller-supplied vertices and cannot
    // equal that of a buffer object. Without such vertices stream 0 must have a buffer, as its
    // handle is read below.
    const void* source = request.userVertices ? static_cast<const void*>(&streamBuffer_)
                                              : static_cast<const void*>(s.streams[0].buffer);
    const UINT offset = request.userVertices ? 0 : s.streams[0].offset;
    const UINT stride = request.userVertices ? request.userStride : s.streams[0].stride;
    const void* indices = request.indexed ? static_cast<const void*>(s.indices) : nullptr;
    // The index binding belongs to the vertex array, so it lasts until another index buffer is
    // used. Draw clears inputIndices_ when it binds the vertex array again, which makes this check
    // need no forceAll_.
    if (indices && indices != inputIndices_) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(s.indices->rendererHandle));
        inputIndices_ = indices;
    }
    // The attribute pointers depend on exactly these four values. New data in streamBuffer_ needs
    // no new pointers, since the buffer keeps its name.
    if (!forceAll_ && source == inputBuffer_ && offset == inputOffset_ && stride == inputStride_ &&
        s.fvf == inputFvf_)
        return;
    inputBuffer_ = source;
    inputOffset_ = offset;
    inputStride_ = stride;
    inputFvf_ = s.fvf;
    // glVertexAttribPointer records whichever buffer is bound at that moment, so this has to come
    // before the calls below.
    glBindBuffer(GL_ARRAY_BUFFER, request.userVertices
                                      ? streamBuffer_
                                      : static_cast<GLuint>(s.streams[0].buffer->rendererHandle));
    // The vertex array keeps which attributes are enabled: only the
    // difference is sent.
    std::uint32_t enabled = 0;
    // Collects the locations this layout uses; the loop at the end compares them with the previous
    // set.
    auto enable = [&](GLuint location) {
        enabled |= 1u << location;
        if (!(enabledAttributes_ & (1u << location)))
            glEnableVertexAttribArray(location);
    };
    const DWORD fvf = s.fvf;
    // No diffuse colour reads white, no specular black: the attributes'
    // current values, which a draw that takes them from an array may leave
    // undefined.
    if (!(fvf & D3DFVF_DIFFUSE) && Changes(gl_.defaultColors[0], std::int8_t{1}))
        glVertexAttrib4f(5, 1.0f, 1.0f, 1.0f, 1.0f);
    if (!(fvf & D3DFVF_SPECULAR) && Changes(gl_.defaultColors[1], std::int8_t{1}))
        glVertexAttrib4f(6, 0.0f, 0.0f, 0.0f, 0.0f);
    // An array draw may spoil the current value, so the cache entry becomes -1, which makes the
    // next draw without this colour send it again.
    if (fvf & D3DFVF_DIFFUSE)
        gl_.defaultColors[0] = -1;
    if (fvf & D3DFVF_SPECULAR)
        gl_.defaultColors[1] = -1;
    // The running offset follows the fixed order of FVF fields, so the blocks below must not be
    // rearranged. For position, normal and one 2D coordinate set they start at 0, 12 and 24, and
    // the vertex ends at 32.
    std::uintptr_t at = offset;
    auto floats = [&](GLuint location, GLint count) {
        enable(location);
        glVertexAttribPointer(location, count, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(at));
        at += 4u * static_cast<unsigned>(count);
    };
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW || position == 0x4002) {
        floats(0, 4);
    } else {
        floats(0, 3);
        // The position codes rise by two per blend weight: 0x006 gives 1 and 0x00a gives 3.
        const int weights =
            position >= 0x006 && position <= 0x00e ? static_cast<int>((position - 0x004) / 2) : 0;
        if (weights > 0) {
            // With either flag the last weight's four bytes are packed bytes instead of a float.
            // Three weights then read as two floats at location 1 and four bytes at location 2.
            const int floatsOfWeights = (fvf & 0x1000) || (fvf & 0x8000) ? weights - 1 : weights;
            if (floatsOfWeights > 0)
                floats(1, floatsOfWeights > 4 ? 4 : floatsOfWeights);
            if (floatsOfWeights < weights) {
                enable(2);
                // Not normalised: the shader receives the bytes as whole numbers from 0 to 255.
                glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_FALSE,
                                      static_cast<GLsizei>(stride),
                                      reinterpret_cast<const void*>(at));
                at += 4;
            }
        }
    }
    if (fvf & D3DFVF_NORMAL)
        floats(3, 3);
    if (fvf & D3DFVF_PSIZE)
        floats(4, 1);
    // Normalised to 0 to 1: the colour 0xFF800000 reaches the shader as about (0.502, 0, 0, 1).
    auto color = [&](GLuint location) {
        enable(location);
        // The ARGB DWORD's bytes are B, G, R, A.
        glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE,
                              static_cast<GLsizei>(stride), reinterpret_cast<const void*>(at));
        at += 4;
    };
    if (fvf & D3DFVF_DIFFUSE)
        color(5);
    if (fvf & D3DFVF_SPECULAR)
        color(6);
    const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // Eight sets fill locations 8 to 15, the last ones the 16-bit loop below covers.
    for (UINT i = 0; i < sets && i < 8; ++i)
        floats(8 + i, static_cast<GLint>(FvfTexCoordSize(fvf, i)));
    // Switches off what the previous layout used and this one does not. Left on, such an attribute
    // would go on fetching through an old pointer, perhaps past the end of its buffer.
    for (GLuint location = 0; location < 16; ++location)
        if ((enabledAttributes_ & ~enabled) & (1u << location))
            glDisableVertexAttribArray(location);
    enabledAttributes_ = enabled;
}

// Brings OpenGL to the state of one draw and issues it. The order matters: the target and vertex
// array come first, then state, textures and vertex input, then the program, whose uniforms need
// it to be in use. The dirty bits limit the work, and the lost and force flags add back what other
// work has disturbed.
void GlRenderer::Draw(const DrawRequest& request, const DeviceState& s, std::uint32_t dirty) {
    Use();
    BeginFrame();
    // Runs before samplers and textures are applied, since the wide storage is meant for point
    // sampling and a filter may have just changed.
    if (forceAll_ || (dirty & (DirtyTextures | DirtySamplers)))
        NarrowFilteredTextures(s);
    if (forceAll_) {
        // The constant buffers' binding points: nothing but the renderer
        // uses them, so only another context's user may have changed them.
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, constantBuffers_[0]);
        glBindBufferBase(GL_UNIFORM_BUFFER, 1, constantBuffers_[1]);
        gl_.uniformBuffer = constantBuffers_[1]; // the generic binding too
    }
    if (forceAll_ || bindingsLost_) {
        SetFramebuffer(Target());
        SetClipOrigin(windowTarget_ ? GL_UPPER_LEFT : GL_LOWER_LEFT);
        glBindVertexArray(vertexArray_);
        // Forgetting the index buffer and program makes the steps below bind them again. The
        // viewport is redone because its rows depend on the target.
        inputIndices_ = nullptr;
        current_ = nullptr;
        dirty |= DirtyViewport;
        bindingsLost_ = false;
    }
    // The constant buffers are the renderer's own and keep what was sent.
    const std::uint32_t constants =
        (dirty | constantsPending_) & (DirtyVertexConstants | DirtyPixelConstants);
    // Comes after constants was worked out, so a forced draw does not count the shader constants
    // as changed.
    if (forceAll_)
        dirty = DirtyAll;
    if (renderStatesLost_)
        dirty |= DirtyRenderStates;
    renderStatesLost_ = false;
    // Catches units that have no known texture or sampler yet, even if the caller reports nothing
    // dirty.
    if (!unitsKnown_ || boundSamplers_[0] == 0 || boundTextures_[0] == ~0u)
        dirty |= DirtyTextures;
    const bool pretransformed = (s.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    if (dirty & DirtyRenderStates)
        ApplyRenderStates(s);
    // The vertex format is included because pre-transformed vertices use another depth range.
    if (dirty & (DirtyViewport | DirtyVertexInput | DirtyRenderStates))
        ApplyViewport(s, pretransformed);
    if (dirty & (DirtyTextures | DirtySamplers))
        ApplySamplers(s);
    if (dirty & DirtyTextures)
        ApplyTextures(s);
    if (request.userVertices) {
        // Widened before the multiplication, so that a large count times the stride does not wrap
        // at 32 bits on a 64-bit build.
        const GLsizeiptr bytes = static_cast<GLsizeiptr>(request.vertexCount) * request.userStride;
        glBindBuffer(GL_ARRAY_BUFFER, streamBuffer_);
        // Replacing the whole store, instead of writing into it, lets the driver give new memory
        // while earlier draws still read the old.
        glBufferData(GL_ARRAY_BUFFER, bytes, request.userVertices, GL_STREAM_DRAW);
    }
    ApplyVertexInput(s, request);
    // Cleared only now, because ApplyVertexInput still reads it.
    forceAll_ = false;

    GlProgram* program = ChooseProgram(s);
    // Without a program nothing is drawn. The state set so far stays valid in the caches, but the
    // constants have not been sent, so their bits are kept for the next draw.
    if (!program) {
        constantsPending_ = constants;
        return;
    }
    constantsPending_ = 0;
    if (program != current_) {
        glUseProgram(program->name);
        current_ = program;
    }
    SetProgramUniforms(*program, s);
    // A fixed-function draw keeps them for the next shader draw.
    if (constants & DirtyVertexConstants)
        SendConstants(0, s.vertexConstants, kVertexConstants);
    if (constants & DirtyPixelConstants)
        SendConstants(1, s.pixelConstants, kPixelConstants);
    const GLenum mode = PrimitiveOf(request.primitiveType);
    if (request.indexed) {
        const UINT size = s.indices->IndexSize();
        // For indexed draws vertexCount is the number of indices, and the start is given in bytes:
        // index 6 of a 16-bit buffer lies at 12. The base vertex is added to each index by OpenGL.
        glDrawElementsBaseVertex(
            mode, static_cast<GLsizei>(request.vertexCount),
            size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(request.startIndex) * size),
            request.baseVertexIndex);
    } else {
        // Caller-supplied vertices were just copied to the start of streamBuffer_, so they begin
        // at 0 whatever startVertex holds.
        glDrawArrays(mode, request.userVertices ? 0 : static_cast<GLint>(request.startVertex),
                     static_cast<GLsizei>(request.vertexCount));
    }
}

} // namespace rd::d3d9

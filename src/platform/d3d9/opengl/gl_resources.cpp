// Textures and buffers: made, filled and given back on the renderer.
#include "platform/d3d9/opengl/gl_renderer.h"

#include "platform/d3d9/objects.h"
#include "platform/d3d9/opengl/gl_formats.h"

namespace rd::d3d9 {

// The texture's handle must be 0 on entry: the uploads below run before the new name is stored,
// and UploadTextureLevel falls back on the current binding only when the handle is 0. A format
// with no GL counterpart still gets a name, but no storage.
void GlRenderer::CreateTexture(Texture& texture) {
    Use();
    const GlFormat* format = FindGlFormat(texture.Format());
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The last level's index, so 3 levels give 2. GL's default of 1000 would leave a shorter mip
    // chain incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                    static_cast<GLint>(texture.LevelCount() - 1));
    // Must be set before the uploads, which choose the internal format by it.
    texture.rendererWide = PointSampledStorage(texture.Format()) != 0;
    if (format) {
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format->swizzle);
        for (UINT level = 0; level < texture.LevelCount(); ++level)
            UploadTextureLevel(texture, level);
    }
    texture.rendererHandle = name;
    unitsKnown_ = false;
    forceAll_ = true;
}

void GlRenderer::DestroyTexture(Texture& texture) {
    Use();
    GLuint name = static_cast<GLuint>(texture.rendererHandle);
    glDeleteTextures(1, &name);
    texture.rendererHandle = 0;
    // A name given back may come again for another texture.
    unitsKnown_ = false;
    forceAll_ = true;
}

// Respecifies the whole level from the texture's memory copy, so it serves both first filling and
// a later change of storage.
void GlRenderer::UploadTextureLevel(Texture& texture, UINT levelIndex) {
    Use();
    const GlFormat* format = FindGlFormat(texture.Format());
    const Texture::Level& level = texture.LevelAt(levelIndex);
    if (!format)
        return;
    GLuint name = static_cast<GLuint>(texture.rendererHandle);
    if (name == 0) {
        // Called from CreateTexture before the name is stored.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, reinterpret_cast<GLint*>(&name));
    }
    // Bindings belong to a unit, and CreateTexture binds on whichever one is active, so the query
    // above has to come before this switch.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    unitsKnown_ = false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLsizei w = static_cast<GLsizei>(level.width);
    const GLsizei h = static_cast<GLsizei>(level.height);
    // An upload format of 0 marks block-compressed data, which goes up as it lies in memory.
    if (format->uploadFormat == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(levelIndex),
                               format->internalFormat, w, h, 0,
                               static_cast<GLsizei>(level.memory.size()), level.memory.data());
    } else {
        // GL counts the row length in pixels, not bytes: a pitch of 1024 at 4 bytes each gives
        // 256, whatever the level's width, so padding at the row ends is skipped.
        glPixelStorei(GL_UNPACK_ROW_LENGTH,
                      static_cast<GLint>(level.pitch / texture.Layout().bytesPerBlock));
        const GLenum storage =
            texture.rendererWide ? PointSampledStorage(texture.Format()) : format->internalFormat;
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(levelIndex), static_cast<GLint>(storage), w,
                     h, 0, format->uploadFormat, format->uploadType, level.memory.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    forceAll_ = true;
}

// Wide storage lasts only while a texture is point sampled. The first filtering sampler moves it
// to the format's ordinary storage, and nothing here widens it again. A texture set on two units
// is converted once, as the second finds the flag cleared.
void GlRenderer::NarrowFilteredTextures(const DeviceState& s) {
    for (int unit = 0; unit < D3D_MAX_SAMPLERS; ++unit) {
        Texture* texture = s.textures[unit];
        if (!texture || !texture->rendererWide)
            continue;
        const DWORD* ss = s.samplerStates[unit];
        // D3DTEXF_NONE is 0 and D3DTEXF_POINT 1, so a linear filter (2) fails the test. The mip
        // filter has no say with a single level.
        const bool points = ss[D3DSAMP_MINFILTER] <= D3DTEXF_POINT &&
                            ss[D3DSAMP_MAGFILTER] <= D3DTEXF_POINT &&
                            (ss[D3DSAMP_MIPFILTER] <= D3DTEXF_POINT || texture->LevelCount() == 1);
        if (points)
            continue;
        // Cleared first, or the uploads would pick the wide storage again.
        texture->rendererWide = false;
        for (UINT level = 0; level < texture->LevelCount(); ++level)
            UploadTextureLevel(*texture, level);
    }
}

void GlRenderer::CreateBuffer(Buffer& buffer) {
    Use();
    GLuint name = 0;
    glGenBuffers(1, &name);
    // Draws don't read from the copy-write target, so filling a buffer leaves the vertex and index
    // bindings alone.
    BindCopyWriteBuffer(name);
    glBufferData(GL_COPY_WRITE_BUFFER, buffer.Size(), buffer.Data(),
                 (buffer.Usage() & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    buffer.rendererHandle = name;
}

void GlRenderer::DestroyBuffer(Buffer& buffer) {
    Use();
    GLuint name = static_cast<GLuint>(buffer.rendererHandle);
    // A remembered pointer would dangle, and could match a later Buffer at the same address.
    if (inputBuffer_ == &buffer)
        inputBuffer_ = nullptr;
    if (inputIndices_ == &buffer)
        inputIndices_ = nullptr;
    glDeleteBuffers(1, &name);
    // A buffer deleted while bound leaves its targets bound to none.
    if (gl_.copyWriteBuffer == name)
        gl_.copyWriteBuffer = 0;
    buffer.rendererHandle = 0;
}

void GlRenderer::UploadBuffer(Buffer& buffer, UINT offset, UINT size, bool discard) {
    Use();
    BindCopyWriteBuffer(static_cast<GLuint>(buffer.rendererHandle));
    if (discard) {
        // Orphan the old storage so that a draw still reading it is not
        // waited for; new storage for the whole buffer takes its data at once.
        const bool whole = offset == 0 && size == buffer.Size();
        // On a partial discard, the bytes outside the range are undefined afterwards: offset 100
        // and size 50 of 1000 fill only those 50.
        glBufferData(GL_COPY_WRITE_BUFFER, buffer.Size(), whole ? buffer.Data() : nullptr,
                     GL_STREAM_DRAW);
        if (!whole)
            glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, buffer.Data() + offset);
    } else {
        glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, buffer.Data() + offset);
    }
}

// The caller's memory must hold buffer.Size() bytes. They come from GL's storage, not from
// buffer.Data().
void GlRenderer::ReadBuffer(Buffer& buffer, void* bytes) {
    Use();
    glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(buffer.rendererHandle));
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, buffer.Size(), bytes);
}

} // namespace rd::d3d9

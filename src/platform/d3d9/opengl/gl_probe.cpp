/*
 * Finds out what the OpenGL driver can do by trying it: small renderbuffers, framebuffers and
 * textures are made, checked and deleted again, and the results go into a GlFacts. ProbeOpenGl
 * sets up a hidden window and a context, runs Probe while that context is current, then hands both
 * to the host or destroys them, and makes the earlier context current again. The helpers need a
 * current context and share its error flag and bindings, so the order in which errors are cleared
 * and read matters.
 */
#include "platform/d3d9/opengl/gl_probe.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/d3d9/opengl/gl_formats.h"
#include "platform/host/host.h"

namespace rd::d3d9 {
namespace {

constexpr D3DFORMAT kBackBufferCandidates[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                               D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
constexpr D3DFORMAT kTextureCandidates[] = {
    D3DFMT_A8R8G8B8,     D3DFMT_X8R8G8B8,    D3DFMT_A8B8G8R8,      D3DFMT_X8B8G8R8,
    D3DFMT_R5G6B5,       D3DFMT_X1R5G5B5,    D3DFMT_A1R5G5B5,      D3DFMT_A4R4G4B4,
    D3DFMT_X4R4G4B4,     D3DFMT_A2R10G10B10, D3DFMT_A2B10G10R10,   D3DFMT_A8,
    D3DFMT_L8,           D3DFMT_A8L8,        D3DFMT_L16,           D3DFMT_G16R16,
    D3DFMT_A16B16G16R16, D3DFMT_R16F,        D3DFMT_G16R16F,       D3DFMT_A16B16G16R16F,
    D3DFMT_R32F,         D3DFMT_G32R32F,     D3DFMT_A32B32G32R32F, D3DFMT_DXT1,
    D3DFMT_DXT2,         D3DFMT_DXT3,        D3DFMT_DXT4,          D3DFMT_DXT5};

// A renderbuffer of the storage with that many samples; the count it got.
int RenderbufferSamples(GLenum storage, int samples) {
    // Errors stay queued until read, so old ones are drained first; otherwise the check below
    // could blame this storage for an earlier call.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, storage, 4, 4);
    // Stays -1 when the storage is refused, which matches no count the caller asks for.
    GLint got = -1;
    if (glGetError() == GL_NO_ERROR)
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &got);
    glDeleteRenderbuffers(1, &rb);
    return got;
}

// True when a 4x4 framebuffer with this colour storage, and the depth/stencil storage if one is
// given, is complete and no error is pending. A storage the driver refuses leaves its attachment
// without an image, and so the framebuffer incomplete.
bool FramebufferComplete(GLenum colorStorage, const GlDepthStencil* depthStencil) {
    GLuint fb = 0, color = 0, depth = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, colorStorage, 4, 4);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    if (depthStencil) {
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencil->storage, 4, 4);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthStencil->attachment, GL_RENDERBUFFER, depth);
    }
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                          glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fb);
    glDeleteRenderbuffers(1, &color);
    if (depth)
        glDeleteRenderbuffers(1, &depth);
    return complete;
}

// 0: the texture cannot be made; 1: it can; 2: a framebuffer takes it too.
int TextureSupport(const GlFormat& format) {
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (format.uploadFormat == 0) {
        // One 4x4 block is the smallest whole compressed image. DXT1 takes 8 bytes of it, the
        // other formats all 16; OpenGL rejects a size that doesn't match the format.
        const unsigned char block[16] = {};
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, format.internalFormat, 4, 4, 0,
                               format.internalFormat == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? 8 : 16,
                               block);
    } else {
        // The null pointer allocates without uploading, but the driver still checks that the three
        // format values go together.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), 4, 4, 0,
                     format.uploadFormat, format.uploadType, nullptr);
    }
    int support = glGetError() == GL_NO_ERROR ? 1 : 0;
    // Compressed formats stop at 1, since they are not tried as render targets.
    if (support && format.uploadFormat != 0) {
        GLuint fb = 0;
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            support = 2;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fb);
    }
    glDeleteTextures(1, &texture);
    // Leaves the error flag clear for whatever is checked next.
    while (glGetError() != GL_NO_ERROR) {
    }
    return support;
}

// Needs a current context. The lists are appended to, so they should be empty on entry or formats
// will appear twice. Without the anisotropy extension, maxAnisotropy keeps the value the caller
// gave it.
void Probe(GlFacts* facts) {
    facts->renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    facts->vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    facts->version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &facts->maxTextureSize);
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &facts->maxAnisotropy);
    // Preset so that a query that writes nothing still leaves a largest point size of 1.
    float pointSizes[2] = {1.0f, 1.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, pointSizes);
    facts->maxPointSize = pointSizes[1];
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);

    // The driver may round a sample count up, so a count is listed only when it is granted
    // exactly. If it has 2, 4 and 8, a request for 3 gets 4 and is dropped, and the list is {2, 4,
    // 8}. Direct3D 9 has no multisample type above 16.
    auto sampleCounts = [&](GLenum storage) {
        std::vector<int> counts;
        for (int n = 2; n <= maxSamples && n <= 16; ++n)
            if (RenderbufferSamples(storage, n) == n)
                counts.push_back(n);
        return counts;
    };
    for (D3DFORMAT format : kBackBufferCandidates)
        if (FramebufferComplete(BackBufferStorage(format), nullptr)) {
            facts->backBufferFormats.push_back(format);
            facts->multisample.push_back({format, sampleCounts(BackBufferStorage(format))});
        }
    // Depth formats are tried beside an RGBA8 colour buffer, and their sample counts join the same
    // list as those of the back buffers.
    for (const GlDepthStencil* entry = GlDepthStencilsBegin(); entry != GlDepthStencilsEnd();
         ++entry)
        if (entry->offered && FramebufferComplete(GL_RGBA8, entry)) {
            facts->depthStencilFormats.push_back(entry->format);
            facts->multisample.push_back({entry->format, sampleCounts(entry->storage)});
        }
    const bool s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    for (D3DFORMAT format : kTextureCandidates) {
        const GlFormat* gl = FindGlFormat(format);
        // Compressed formats are skipped without the extension, because their enums are not valid
        // then.
        if (!gl || (gl->uploadFormat == 0 && !s3tc))
            continue;
        const int support = TextureSupport(*gl);
        // A result of 2 puts the format in both lists: a render target here is also a texture.
        if (support >= 1)
            facts->textureFormats.push_back(format);
        if (support == 2)
            facts->renderTargetFormats.push_back(format);
    }
}

} // namespace

bool ProbeOpenGl(GlFacts* facts) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // Remembered because creating a context below makes the new one current.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    // Made as the host makes its windows, so that the host's next window
    // can take this context instead of the driver making another; where
    // the display has no such buffers, with the context's attributes alone.
    rd::host::SetHostWindowGlAttributes();
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    SDL_Window* window = SDL_CreateWindow("rd probe", 0, 0, 16, 16, flags);
    // Only a window made with the host's own attributes may be handed on later.
    const bool asHostWindows = window != nullptr;
    if (!window) {
        rd::host::SetContextOnlyGlAttributes();
        window = SDL_CreateWindow("rd probe", 0, 0, 16, 16, flags);
    }
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    const bool made = context != nullptr;
    if (made) {
        Probe(facts);
        // Zero means the driver accepted an interval of 0. The call acts on the current context,
        // so it must come before the release below.
        facts->swapControl = SDL_GL_SetSwapInterval(0) == 0;
        SDL_GL_MakeCurrent(window, nullptr);
        if (asHostWindows) {
            rd::host::HandOnGlContext(window, context);
            // The window goes to the host along with the context, so the cleanup below must not
            // destroy it.
            window = nullptr;
        } else {
            SDL_GL_DeleteContext(context);
        }
    }
    // Reached with a window when context creation failed or the fallback attributes were used.
    if (window)
        SDL_DestroyWindow(window);
    if (previousContext)
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    // Video stays up (see the renderer): the driver must not be unloaded.
    return made;
}

} // namespace rd::d3d9

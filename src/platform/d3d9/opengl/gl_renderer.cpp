// The renderer's context: the host window's when the device has one, else
// one of its own on a hidden window; made current before every piece of work,
// and left to the host in the plain state it expects.
#include "platform/d3d9/opengl/gl_renderer.h"

#include <cstring>
#include <limits>

#include "platform/host/host.h"

namespace rd::d3d9 {

GlRenderer::~GlRenderer() {
    if (context_ && ContextAlive()) {
        Use();
        DeleteFences();
        DestroyTargets();
        for (auto& entry : ffPrograms_)
            glDeleteProgram(entry.second.name);
        for (auto& entry : pairPrograms_)
            glDeleteProgram(entry.second.name);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteBuffers(1, &streamBuffer_);
        glDeleteBuffers(2, constantBuffers_);
        for (const SamplerObject& object : samplerObjects_)
            glDeleteSamplers(1, &object.name);
        LeaveForHost();
        if (ownsWindow_) {
            SDL_GL_MakeCurrent(window_, nullptr);
            SDL_GL_DeleteContext(context_);
        }
    }
    // SDL's video stays up for the process, as the host keeps it: taking it
    // down would unload the OpenGL driver under the allocations it keeps.
    if (ownsWindow_ && window_)
        SDL_DestroyWindow(window_);
}

bool GlRenderer::Open(HWND window, std::string* error) {
    // The device draws in its window's context, so that the frame it hands
    // the host is a texture there. A device without a host window (tests,
    // tools) draws in a context of its own on a hidden window.
    if (window && rd::host::GlContextOf(window) && rd::host::SdlWindowOf(window)) {
        window_ = rd::host::SdlWindowOf(window);
        context_ = rd::host::GlContextOf(window);
        hostWindow_ = window;
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            *error = SDL_GetError();
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ =
            SDL_CreateWindow("rd device", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ownsWindow_ = true;
        if (!window_) {
            *error = SDL_GetError();
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            *error = SDL_GetError();
            return false;
        }
    }
    ForgetGlState();
    Use();
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &streamBuffer_);
    glGenBuffers(2, constantBuffers_);
    glBindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[0]);
    glBufferData(GL_UNIFORM_BUFFER, kVertexConstants * 16, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[1]);
    glBufferData(GL_UNIFORM_BUFFER, kPixelConstants * 16, nullptr, GL_DYNAMIC_DRAW);
    maxAnisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    clipControl_ = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    return true;
}

bool GlRenderer::ContextAlive() const {
    // A host window destroyed before its device took the context with it.
    return ownsWindow_ || rd::host::GlContextOf(hostWindow_) == context_;
}

void GlRenderer::Use() {
    if (SDL_GL_GetCurrentContext() != context_) {
        SDL_GL_MakeCurrent(window_, context_);
        // Another context was current: whoever had this one may have
        // changed anything.
        unitsKnown_ = false;
        forceAll_ = true;
        ForgetGlState();
    }
}

// The host draws in this context too: it finds the plain defaults it
// expects (set only where they differ from what OpenGL holds), and what it
// may change while it has the context is forgotten. The rest (the textures
// on units 1 and up, the sampler objects there, the vertex array's set-up,
// the constant buffers) stays as the device left it.
void GlRenderer::LeaveForHost() {
    glActiveTexture(GL_TEXTURE0);
    if (boundSamplers_[0] != 0) {
        glBindSampler(0, 0);
        boundSamplers_[0] = 0;
    }
    if (!unitsKnown_ || boundTextures_[0] != 0)
        glBindTexture(GL_TEXTURE_2D, 0);
    SetFramebuffer(0);
    glUseProgram(0);
    glBindVertexArray(0);
    for (int cap = 0; cap < CapCount; ++cap)
        if (cap != CapMultisample) // the window's framebuffer is single-sampled
            SetCap(cap, false);
    if (gl_.polygonMode != GL_FILL) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        gl_.polygonMode = GL_FILL;
    }
    SetColorMask(true, true, true, true);
    SetDepthMask(true);
    SetDepthRange(0.0, 1.0);
    SetClipOrigin(GL_LOWER_LEFT);
    current_ = nullptr;
    ForgetHostState();
}

// What the host's drawing may leave otherwise than it found it: the
// framebuffer binding, the viewport, the scissor test, the colour mask, the
// clear colour and the 2D texture on unit 0 (the host's Repaint and its
// frame copies), and the program and vertex array (LeaveForHost's plain
// ones). The sampler on unit 0 stays none, as LeaveForHost left it.
void GlRenderer::ForgetHostState() {
    bindingsLost_ = true;
    for (GLint& v : gl_.viewport)
        v = -1;
    gl_.caps[CapScissor] = -1;
    gl_.colorMask = -1;
    gl_.framebuffer = ~0u;
    for (float& c : gl_.clearColor)
        c = std::numeric_limits<float>::quiet_NaN();
    if (unitsKnown_)
        boundTextures_[0] = ~0u;
}

// Between frames the host may have drawn in the same context.
void GlRenderer::InvalidateCachedState() {
    ForgetHostState();
}

void GlRenderer::ForgetGlState() {
    // Every byte 0xff: enums, names and masks no call sets, -1, and NaN
    // floats, which compare equal to nothing.
    std::memset(&gl_, 0xff, sizeof gl_);
    for (GLuint& sampler : boundSamplers_)
        sampler = ~0u;
}

std::unique_ptr<Renderer> CreateOpenGlRenderer(HWND window, std::string* error) {
    auto renderer = std::make_unique<GlRenderer>();
    std::string ignored;
    if (!renderer->Open(window, error ? error : &ignored))
        return nullptr;
    return renderer;
}

} // namespace rd::d3d9

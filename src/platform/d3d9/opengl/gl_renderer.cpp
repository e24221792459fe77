// The renderer's context: the host window's when the device has one, else
// one of its own on a hidden window; made current before every piece of work,
// and left to the host in the plain state it expects.
#include "platform/d3d9/opengl/gl_renderer.h"

#include "platform/host/host.h"

namespace rd::d3d9 {

GlRenderer::~GlRenderer() {
    if (context_ && ContextAlive()) {
        Use();
        DestroyTargets();
        for (auto& entry : ffPrograms_)
            glDeleteProgram(entry.second.name);
        for (auto& entry : pairPrograms_)
            glDeleteProgram(entry.second.name);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteBuffers(1, &streamBuffer_);
        glDeleteBuffers(2, constantBuffers_);
        glDeleteSamplers(D3D_MAX_SAMPLERS, samplers_);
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
    Use();
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &streamBuffer_);
    glGenBuffers(2, constantBuffers_);
    glBindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[0]);
    glBufferData(GL_UNIFORM_BUFFER, kVertexConstants * 16, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[1]);
    glBufferData(GL_UNIFORM_BUFFER, kPixelConstants * 16, nullptr, GL_DYNAMIC_DRAW);
    glGenSamplers(D3D_MAX_SAMPLERS, samplers_);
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
        unitsKnown_ = false;
        forceAll_ = true;
    }
}

// The host draws in this context too: it finds the plain defaults it
// expects, and everything of the device's is bound again at the next draw.
void GlRenderer::LeaveForHost() {
    for (int unit = D3D_MAX_SAMPLERS - 1; unit >= 0; --unit) {
        glBindSampler(static_cast<GLuint>(unit), 0);
        // A unit known to be empty needs no visit; unit 0 is left active.
        if (unitsKnown_ && boundTextures_[unit] == 0 && unit != 0)
            continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    unitsKnown_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDepthRange(0.0, 1.0);
    if (clipControl_)
        glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    current_ = nullptr;
    forceAll_ = true;
}

std::unique_ptr<Renderer> CreateOpenGlRenderer(HWND window, std::string* error) {
    auto renderer = std::make_unique<GlRenderer>();
    std::string ignored;
    if (!renderer->Open(window, error ? error : &ignored))
        return nullptr;
    return renderer;
}

} // namespace rd::d3d9

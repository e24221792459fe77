// The back buffer and the frame's target (the window's framebuffer or the
// device's own, chosen when a frame begins), and what is done to a whole
// frame: clearing, resolving, presenting, reading back.
#include "platform/d3d9/opengl/gl_renderer.h"

#include <cstdint>
#include <cstring>

#include "platform/d3d9/formats.h"
#include "platform/d3d9/opengl/gl_enums.h"
#include "platform/d3d9/opengl/gl_formats.h"
#include "platform/host/host.h"

namespace rd::d3d9 {

// The window's size may have changed since the back buffer was made (a
// drag before the reset): such a frame goes to the texture, which the host
// stretches.
void GlRenderer::BeginFrame() {
    if (frameBegun_)
        return;
    frameBegun_ = true;
    rd::host::DeviceFrameBegins();
    int width = 0, height = 0;
    const bool window = windowCapable_ &&
                        rd::host::ClientAreaFramebuffer(hostWindow_, &width, &height) &&
                        width == static_cast<int>(parameters_.BackBufferWidth) &&
                        height == static_cast<int>(parameters_.BackBufferHeight);
    if (window != windowTarget_) {
        windowTarget_ = window;
        forceAll_ = true;
    }
    if (!window && !framebuffer_) {
        // The same formats made a complete framebuffer when the machine was
        // probed; should this one not be, the frame goes nowhere visible.
        if (!MakeOffscreenTarget())
            SDL_LogError(SDL_LOG_CATEGORY_RENDER,
                         "the back buffer's own framebuffer is incomplete");
        // Making it bound the framebuffer and the active unit's texture.
        bindingsLost_ = true;
        unitsKnown_ = false;
    }
}

GLint GlRenderer::RowOf(LONG y, LONG height) const {
    if (!windowTarget_)
        return static_cast<GLint>(y);
    return static_cast<GLint>(static_cast<LONG>(parameters_.BackBufferHeight) - (y + height));
}

// Non-maskable quality q stands for 2 << q samples (the real machine's
// description offers it so).
GLsizei GlRenderer::SamplesOf(const D3DPRESENT_PARAMETERS& p) {
    if (p.MultiSampleType >= D3DMULTISAMPLE_2_SAMPLES)
        return static_cast<GLsizei>(p.MultiSampleType);
    if (p.MultiSampleType == D3DMULTISAMPLE_NONMASKABLE)
        return static_cast<GLsizei>(2u << (p.MultiSampleQuality < 3 ? p.MultiSampleQuality : 3));
    return 0;
}

// The back buffer's own storage, for frames that are not drawn in the window.
bool GlRenderer::MakeOffscreenTarget() {
    const D3DPRESENT_PARAMETERS& p = parameters_;
    const GLenum color = BackBufferStorage(p.BackBufferFormat);
    const GLsizei w = static_cast<GLsizei>(p.BackBufferWidth);
    const GLsizei h = static_cast<GLsizei>(p.BackBufferHeight);
    const GLsizei samples = SamplesOf(p);
    gl_.framebuffer = ~0u; // bound below
    // The host shows resolveTexture_. A single-sampled back buffer is that
    // texture itself, so presenting copies nothing (each extra pass into
    // another target also makes a software driver hand its work to its
    // threads once more); only a multisampled one is resolved into it.
    glGenTextures(1, &resolveTexture_);
    glBindTexture(GL_TEXTURE_2D, resolveTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(color), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (samples > 0) {
        glGenFramebuffers(1, &resolveFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture_,
                               0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
    }
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (samples > 0) {
        glGenRenderbuffers(1, &colorBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, color, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  colorBuffer_);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture_,
                               0);
    }
    if (p.EnableAutoDepthStencil) {
        const GlDepthStencil* depth = FindGlDepthStencil(p.AutoDepthStencilFormat);
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depth->storage, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depth->attachment, GL_RENDERBUFFER, depthBuffer_);
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GlRenderer::DestroyTargets() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteFramebuffers(1, &resolveFramebuffer_);
    glDeleteRenderbuffers(1, &colorBuffer_);
    glDeleteRenderbuffers(1, &depthBuffer_);
    glDeleteTextures(1, &resolveTexture_);
    framebuffer_ = resolveFramebuffer_ = colorBuffer_ = depthBuffer_ = resolveTexture_ = 0;
}

bool GlRenderer::ConfigureBackBuffer(const D3DPRESENT_PARAMETERS& p) {
    Use();
    // The host must not show the old image once its texture is gone.
    if (hostWindow_)
        rd::host::ForgetFrame(hostWindow_);
    DestroyTargets();
    if (!BackBufferStorage(p.BackBufferFormat))
        return false;
    const GlDepthStencil* depth =
        p.EnableAutoDepthStencil ? FindGlDepthStencil(p.AutoDepthStencilFormat) : nullptr;
    if (p.EnableAutoDepthStencil && !depth)
        return false;
    parameters_ = p;
    hasDepth_ = depth != nullptr;
    hasStencil_ = depth && depth->attachment == GL_DEPTH_STENCIL_ATTACHMENT;
    // The frame may be drawn in the window when the window's buffers, as the
    // driver made them, hold the back buffer as well as its own storage
    // would: single-sampled 8-bit RGB for an X8R8G8B8 one (an A8R8G8B8 one
    // keeps its own storage for the alpha it may blend with; the window has
    // none), and the depth/stencil format's bits (DepthStencilHeldBy). The
    // window's are made for the default device's D16; a D24S8 device, say,
    // draws into its own buffers and presents them.
    rd::host::WindowBuffers window;
    const bool known = hostWindow_ && rd::host::WindowBuffersOf(hostWindow_, &window);
    const bool colourFits = p.BackBufferFormat == D3DFMT_X8R8G8B8 && window.red == 8 &&
                            window.green == 8 && window.blue == 8 && window.samples == 0;
    const bool depthFits =
        !depth || DepthStencilHeldBy(p.AutoDepthStencilFormat, window.depth, window.stencil);
    windowCapable_ = known && clipControl_ && SamplesOf(p) == 0 &&
                     p.SwapEffect != D3DSWAPEFFECT_COPY && colourFits && depthFits;
    windowTarget_ = frameBegun_ = false;
    unitsKnown_ = false;
    forceAll_ = true;
    // A back buffer the window's framebuffer can be gets its own storage
    // only when a frame first goes there instead (BeginFrame): most never
    // does, and the storage is a second copy of the window's buffers.
    return windowCapable_ || MakeOffscreenTarget();
}

void GlRenderer::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                       DWORD stencil, const DeviceState& state) {
    Use();
    BeginFrame();
    SetFramebuffer(Target());
    float c[4];
    Vec4OfColor(color, c);
    if (std::memcmp(c, gl_.clearColor, sizeof c) != 0) {
        glClearColor(c[0], c[1], c[2], c[3]);
        std::memcpy(gl_.clearColor, c, sizeof c);
    }
    if (gl_.clearDepth != static_cast<double>(z)) {
        glClearDepth(z);
        gl_.clearDepth = z;
    }
    if (gl_.clearStencil != static_cast<GLint>(stencil)) {
        glClearStencil(static_cast<GLint>(stencil));
        gl_.clearStencil = static_cast<GLint>(stencil);
    }
    SetColorMask(true, true, true, true);
    SetDepthMask(true);
    SetStencilMask(0xffffffffu);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET)
        mask |= GL_COLOR_BUFFER_BIT;
    if ((flags & D3DCLEAR_ZBUFFER) && hasDepth_)
        mask |= GL_DEPTH_BUFFER_BIT;
    if ((flags & D3DCLEAR_STENCIL) && hasStencil_)
        mask |= GL_STENCIL_BUFFER_BIT;
    // A depth format without stencil may live in a buffer that has it (a
    // window's, where the driver gave stencil): no draw reads that stencil,
    // so it is cleared along with the depth. A packed depth/stencil buffer
    // cleared whole is a fill for a software driver; its depth alone is a
    // masked read-modify-write of every pixel. A buffer without stencil
    // ignores the bit.
    if ((mask & GL_DEPTH_BUFFER_BIT) && !hasStencil_)
        mask |= GL_STENCIL_BUFFER_BIT;
    // A clear covers the viewport, or the given rectangles within it.
    const D3DVIEWPORT9& vp = state.viewport;
    const LONG vx1 = static_cast<LONG>(vp.X), vy1 = static_cast<LONG>(vp.Y);
    const LONG vx2 = vx1 + static_cast<LONG>(vp.Width), vy2 = vy1 + static_cast<LONG>(vp.Height);
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        x1 = x1 > vx1 ? x1 : vx1;
        y1 = y1 > vy1 ? y1 : vy1;
        x2 = x2 < vx2 ? x2 : vx2;
        y2 = y2 < vy2 ? y2 : vy2;
        if (x2 <= x1 || y2 <= y1)
            return;
        // A clear of the whole back buffer clears the whole framebuffer:
        // drivers clear a whole buffer without drawing (llvmpipe marks its
        // tiles), a part of one with a quad. In a window with a menu band
        // that takes the band along, which the host paints again before
        // every swap (the headless host's surface has no band).
        const bool whole = x1 == 0 && y1 == 0 &&
                           x2 == static_cast<LONG>(parameters_.BackBufferWidth) &&
                           y2 == static_cast<LONG>(parameters_.BackBufferHeight);
        SetCap(CapScissor, !whole);
        if (!whole)
            glScissor(x1, RowOf(y1, y2 - y1), x2 - x1, y2 - y1);
        glClear(mask);
    };
    if (count == 0)
        clearRect(vx1, vy1, vx2, vy2);
    for (DWORD i = 0; i < count; ++i)
        clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    // The masks and the scissor test are in gl_; the next draw sets what
    // it needs of them.
    renderStatesLost_ = true;
}

void GlRenderer::Resolve() {
    if (!resolveFramebuffer_)
        return;            // the back buffer is the texture the host shows
    gl_.framebuffer = ~0u; // read and draw bound apart below
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
    const GLint w = static_cast<GLint>(parameters_.BackBufferWidth);
    const GLint h = static_cast<GLint>(parameters_.BackBufferHeight);
    SetCap(CapScissor, false);
    SetColorMask(true, true, true, true);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    bindingsLost_ = true;
    renderStatesLost_ = true;
}

bool GlRenderer::Present(HWND window, int swapInterval) {
    Use();
    BeginFrame();
    frameBegun_ = false;
    const int width = static_cast<int>(parameters_.BackBufferWidth);
    const int height = static_cast<int>(parameters_.BackBufferHeight);
    if (windowTarget_ && window == hostWindow_) {
        LeaveForHost();
        rd::host::PresentClientArea(hostWindow_, width, height, swapInterval);
        LimitFramesInFlight();
        return true;
    }
    // The resolved image is top row first, as the host takes it.
    Resolve();
    if (!hostWindow_ || window != hostWindow_) {
        LimitFramesInFlight();
        return hostWindow_ == nullptr;
    }
    LeaveForHost();
    rd::host::PresentFrame(hostWindow_, resolveTexture_, width, height, swapInterval);
    LimitFramesInFlight();
    return true;
}

void GlRenderer::LimitFramesInFlight() {
    // The host may have left another window's context current.
    if (SDL_GL_GetCurrentContext() != context_)
        Use();
    if (frameFences_.size() >= MaxFramesInFlight) {
        const GLsync oldest = frameFences_.front();
        frameFences_.pop_front();
        // The fence was flushed with its frame, so this wait ends: a
        // timeout only means the driver is slow, a failure that it is lost.
        GLenum status = GL_TIMEOUT_EXPIRED;
        while (status == GL_TIMEOUT_EXPIRED)
            status = glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000u);
        glDeleteSync(oldest);
    }
    if (const GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0))
        frameFences_.push_back(fence);
    // The frame's commands go to the driver now, as a Present submits them.
    glFlush();
}

void GlRenderer::DeleteFences() {
    for (const GLsync fence : frameFences_)
        glDeleteSync(fence);
    frameFences_.clear();
}

void GlRenderer::Forget(HWND) {
    if (hostWindow_)
        rd::host::ForgetFrame(hostWindow_);
}

void GlRenderer::ReadBackBuffer(void* pixels, UINT pitch) {
    Use();
    BeginFrame();
    const FormatLayout* layout = FindFormatLayout(parameters_.BackBufferFormat);
    const GlFormat* format = FindGlFormat(parameters_.BackBufferFormat);
    const GLsizei width = static_cast<GLsizei>(parameters_.BackBufferWidth);
    const GLsizei height = static_cast<GLsizei>(parameters_.BackBufferHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / layout->bytesPerBlock));
    if (windowTarget_) {
        // Bottom-up rows: each one read into its place from the top.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        auto* rows = static_cast<std::uint8_t*>(pixels);
        for (GLsizei y = 0; y < height; ++y)
            glReadPixels(0, height - 1 - y, width, 1, format->uploadFormat, format->uploadType,
                         rows + static_cast<std::size_t>(y) * pitch);
    } else {
        Resolve();
        glBindFramebuffer(GL_READ_FRAMEBUFFER,
                          resolveFramebuffer_ ? resolveFramebuffer_ : framebuffer_);
        glReadPixels(0, 0, width, height, format->uploadFormat, format->uploadType, pixels);
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl_.framebuffer = ~0u; // the read binding was set apart
    SetFramebuffer(Target());
    bindingsLost_ = true;
}

} // namespace rd::d3d9

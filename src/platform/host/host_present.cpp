// Presenting: the device's frame in the client area (below the menu band) —
// drawn there by the device itself, or copied from its texture — or the GDI
// image of the window before any frame, then the chrome, then the swap. The
// last frame is kept for repaints while the program is paused, and can be
// read back.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/host/host_frames.h"
#include "platform/host/host_state.h"
#include "platform/win32/host_entry.h"

namespace rd::host {

namespace {

int g_presented = 0;
FrameHook g_frameHook;

// The host draws chrome over the client image.
bool HostDrawsChrome() {
    return CurrentHost().DrawChrome != nullptr;
}

struct Geometry {
    int width = 0, height = 0; // the surface, as the window's geometry has it
    int clientHeight = 0;      // the bottom rows, below the menu band
    int menu = 0;              // the menu band's rows in the drawable
};

// Where the host draws chrome in the window, the drawable is the window
// layer's whole rectangle and the menu band its top rows. A surface that is
// the client area alone is the layer's client area now: the menu bar given
// or taken by SetMenu changes it, with no event from SDL.
Geometry GeometryOf(const HostWindow& w) {
    Geometry g;
    SDL_GL_GetDrawableSize(w.sdl, &g.width, &g.height);
    win32::HostWindowFacts layer;
    const bool known = win32::HostFactsOf(w.window, &layer);
    if (known && CurrentHost().surfaceIsClientArea) {
        g.width = std::max<int>(0, layer.rect.right - layer.rect.left);
        g.height = g.clientHeight =
            std::max<int>(0, layer.rect.bottom - layer.rect.top - layer.menuBarHeight);
        return g;
    }
    g.menu = std::min(g.height, known ? layer.menuBarHeight : 0);
    g.clientHeight = g.height - g.menu;
    return g;
}

// The texture that holds the last frame, top row first: the device's, or
// the host's copy of one drawn into the window; 0 when there is none.
unsigned FrameTextureOf(const HostWindow& w) {
    return w.frameInWindow ? w.frameCopy : w.frameTexture;
}

// Copies a texture (top row first) into the client area of the default
// framebuffer; the vertical flip of the blit turns it the right way up. The
// window's memory rows are top row first too, so for a software driver an
// unstretched copy between matching formats is a plain memory copy.
void BlitTexture(HostWindow& w, unsigned texture, int width, int height, const Geometry& g) {
    if (!texture || width <= 0 || height <= 0)
        return;
    if (!w.readFramebuffer)
        glGenFramebuffers(1, &w.readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, w.readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        const bool unscaled = width == g.width && height == g.clientHeight;
        glBlitFramebuffer(0, 0, width, height, 0, g.clientHeight, g.width, 0, GL_COLOR_BUFFER_BIT,
                          unscaled ? GL_NEAREST : GL_LINEAR);
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

// A copy of a frame the device drew into the window, taken before a swap
// leaves the back buffer undefined or the host draws over it: top row first
// and in the window's own layout (the unsized format), like the window's
// memory, so that taking it and showing it again are memory copies for a
// software driver.
void CopyFrameOut(HostWindow& w) {
    if (!w.frameCopy) {
        glGenTextures(1, &w.frameCopy);
        glGenFramebuffers(1, &w.frameCopyFramebuffer);
    }
    glBindTexture(GL_TEXTURE_2D, w.frameCopy);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w.frameWidth, w.frameHeight, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, w.frameCopyFramebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, w.frameCopy,
                           0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w.frameWidth, w.frameHeight, 0, w.frameHeight, w.frameWidth, 0,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ClearMenuBand(const Geometry& g) {
    if (g.menu <= 0)
        return;
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, g.clientHeight, g.width, g.menu);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

void Repaint(HostWindow& w) {
    if (SDL_GL_MakeCurrent(w.sdl, w.gl) != 0)
        return;
    const Geometry g = GeometryOf(w);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, g.width, g.height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The class background is white; a dialog's face is drawn by the chrome.
    if (w.dialog)
        glClearColor(0.94f, 0.94f, 0.94f, 1.0f);
    else
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Before an image that covers the whole client area, the whole
    // framebuffer is cleared and not the menu band alone: a whole clear is
    // a tile mark for a software driver, a part of one a drawn quad whose
    // shader it first compiles (about 13 M instructions for llvmpipe at the
    // loading notice).
    if (w.showSurface && w.surfaceTexture) {
        glClear(GL_COLOR_BUFFER_BIT);
        BlitTexture(w, w.surfaceTexture, w.surfaceWidth, w.surfaceHeight, g);
        w.frameInFramebuffer = false;
    } else if (w.frameInWindow && w.frameInFramebuffer) {
        // The device's frame is already where it is shown; the menu band
        // above it is the chrome's.
        if (HostDrawsChrome())
            ClearMenuBand(g);
    } else if (const unsigned frame = FrameTextureOf(w)) {
        glClear(GL_COLOR_BUFFER_BIT);
        BlitTexture(w, frame, w.frameWidth, w.frameHeight, g);
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // A host without chrome (the headless one: its windows are seen by no
    // one, their menus and dialogs are driven through the window layer)
    // shows the frame alone.
    if (HostDrawsChrome())
        CurrentHost().DrawChrome(w, g.width, g.height);
    SDL_GL_SwapWindow(w.sdl);
    // A swap on a display leaves the back buffer undefined; the offscreen
    // driver's pbuffer keeps what was drawn.
    if (!CurrentHost().swapKeepsBackBuffer)
        w.frameInFramebuffer = false;
    if (w.repaintFrames > 0)
        --w.repaintFrames;
}

namespace {

void SetSwapInterval(HostWindow& w, int swapInterval) {
    if (SDL_GL_MakeCurrent(w.sdl, w.gl) == 0 && swapInterval != w.swapInterval) {
        SDL_GL_SetSwapInterval(swapInterval);
        w.swapInterval = swapInterval;
    }
}

void FrameShown(HWND window, HostWindow& w) {
    w.lastPresentTicks = SDL_GetTicks();
    ++g_presented;
    KeepTheHeapForFrames();
    if (g_frameHook)
        g_frameHook(window, g_presented);
}

// The device's frames replace the GDI image for good: only a new image
// (PresentWindowSurface, which uploads it again) is shown again, so its
// texture goes (a client area's worth of memory, for a software driver),
// and so does the window layer's image.
void DropSurface(HostWindow& w) {
    w.showSurface = false;
    if (w.surfaceTexture && SDL_GL_MakeCurrent(w.sdl, w.gl) == 0) {
        glDeleteTextures(1, &w.surfaceTexture);
        w.surfaceTexture = 0;
        win32::WindowImageReplaced(w.window);
    }
}

} // namespace

void PresentFrame(HWND window, unsigned glTexture, int width, int height, int swapInterval) {
    HostWindow* w = Find(window);
    if (!w)
        return;
    w->frameTexture = glTexture;
    w->frameWidth = width;
    w->frameHeight = height;
    w->frameInWindow = w->frameInFramebuffer = false;
    DropSurface(*w);
    SetSwapInterval(*w, swapInterval);
    Repaint(*w);
    FrameShown(window, *w);
}

bool ClientAreaFramebuffer(HWND window, int* clientWidth, int* clientHeight) {
    HostWindow* w = Find(window);
    if (!w)
        return false;
    // A frame of the device's begins: the GDI image is not shown again (nor
    // kept through the frame's own peak of memory).
    DropSurface(*w);
    if (SDL_GL_MakeCurrent(w->sdl, w->gl) != 0)
        return false;
    const Geometry g = GeometryOf(*w);
    const bool surfaceFits = w->fixedSurfaceWidth == 0 ||
                             (w->fixedSurfaceWidth == g.width && w->fixedSurfaceHeight == g.height);
    if (g.width <= 0 || g.clientHeight <= 0 || !surfaceFits)
        return false;
    if (clientWidth)
        *clientWidth = g.width;
    if (clientHeight)
        *clientHeight = g.clientHeight;
    return true;
}

void PresentClientArea(HWND window, int width, int height, int swapInterval) {
    HostWindow* w = Find(window);
    if (!w)
        return;
    w->frameTexture = 0;
    w->frameWidth = width;
    w->frameHeight = height;
    w->frameInWindow = w->frameInFramebuffer = true;
    DropSurface(*w);
    SetSwapInterval(*w, swapInterval);
    // A host with chrome draws its menus and dialogs over the frame and
    // repaints without the device, after the swap may have taken the frame
    // away: it keeps a copy.
    if ((HostDrawsChrome() || !CurrentHost().swapKeepsBackBuffer) &&
        SDL_GL_MakeCurrent(w->sdl, w->gl) == 0)
        CopyFrameOut(*w);
    Repaint(*w);
    FrameShown(window, *w);
}

void ForgetFrame(HWND window) {
    if (HostWindow* w = Find(window)) {
        w->frameTexture = 0;
        w->frameWidth = w->frameHeight = 0;
        w->frameInWindow = w->frameInFramebuffer = false;
        w->repaintFrames = std::max(w->repaintFrames, 1);
    }
}

void ReleaseFrameCopy(HostWindow& w) {
    if (w.frameCopy)
        glDeleteTextures(1, &w.frameCopy);
    if (w.frameCopyFramebuffer)
        glDeleteFramebuffers(1, &w.frameCopyFramebuffer);
    w.frameCopy = w.frameCopyFramebuffer = 0;
}

void PresentWindowSurface(HWND window, const std::uint32_t* pixels, int width, int height,
                          int pitchBytes) {
    HostWindow* w = Find(window);
    if (!w || !pixels || width <= 0 || height <= 0 || SDL_GL_MakeCurrent(w->sdl, w->gl) != 0)
        return;
    // Drawing the image over a frame that lives only in the framebuffer
    // would lose it: keep it for read-back and later repaints first.
    if (w->frameInWindow && w->frameInFramebuffer)
        CopyFrameOut(*w);
    if (!w->surfaceTexture)
        glGenTextures(1, &w->surfaceTexture);
    glBindTexture(GL_TEXTURE_2D, w->surfaceTexture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitchBytes / 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // 0x00RRGGBB in memory is B, G, R, 0; the window has no alpha. The
    // unsized format lets the driver store the texels as they come, in the
    // window's own layout, so that showing them is a copy and not a draw.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    w->surfaceWidth = width;
    w->surfaceHeight = height;
    w->showSurface = true;
    Repaint(*w);
}

void SetFrameHook(FrameHook hook) {
    g_frameHook = std::move(hook);
}
int PresentedFrameCount() {
    return g_presented;
}
void ResetPresentedFrameCount() {
    g_presented = 0;
}

namespace {

// Reads rows [0, height) of the window's framebuffer (bottom-up) into rgba
// top row first: read as they lie, then turned over in place, so the frame
// is in memory once.
void ReadWindowRows(std::vector<std::uint8_t>* rgba, int width, int height) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    rgba->resize(row * static_cast<std::size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgba->begin() + static_cast<std::ptrdiff_t>(top * row),
                         rgba->begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                         rgba->begin() + static_cast<std::ptrdiff_t>(bottom * row));
}

void ReadTexture(unsigned texture, std::vector<std::uint8_t>* rgba, int width, int height) {
    rgba->assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace

bool FrameDrawnInWindow(HWND window) {
    const HostWindow* w = Find(window);
    return w && w->frameInWindow;
}

bool ReadLastFrame(HWND window, std::vector<std::uint8_t>* rgba, int* width, int* height) {
    HostWindow* w = Find(window);
    if (!w || !rgba || (!w->frameTexture && !w->frameInWindow) ||
        SDL_GL_MakeCurrent(w->sdl, w->gl) != 0)
        return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    if (w->frameInWindow && w->frameInFramebuffer)
        ReadWindowRows(rgba, w->frameWidth, w->frameHeight);
    else if (const unsigned frame = FrameTextureOf(*w))
        ReadTexture(frame, rgba, w->frameWidth, w->frameHeight);
    else
        return false;
    if (width)
        *width = w->frameWidth;
    if (height)
        *height = w->frameHeight;
    return glGetError() == GL_NO_ERROR;
}

} // namespace rd::host

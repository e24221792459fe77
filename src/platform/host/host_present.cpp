// Presenting: the device's frame stretched over the client area (below the
// menu bar), or the GDI image of the window before any frame, then the
// chrome, then the swap. The last frame is kept for repaints while the
// program is paused, and can be read back.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

#include "platform/host/headless.h"
#include "platform/host/host_state.h"
#include "platform/win32/window_internal.h"

namespace rd::host {

namespace {

int g_presented = 0;
FrameHook g_frameHook;

// Copies a texture (top row first) into the client area of the default
// framebuffer; the vertical flip of the blit turns it the right way up.
void BlitTexture(HostWindow& w, unsigned texture, int width, int height, int clientWidth,
                 int clientHeight) {
    if (!texture || width <= 0 || height <= 0)
        return;
    if (!w.readFramebuffer)
        glGenFramebuffers(1, &w.readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, w.readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        // Unstretched, every pixel is copied as it is: no filtering to pay for.
        const bool unscaled = width == clientWidth && height == clientHeight;
        glBlitFramebuffer(0, 0, width, height, 0, clientHeight, clientWidth, 0, GL_COLOR_BUFFER_BIT,
                          unscaled ? GL_NEAREST : GL_LINEAR);
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

} // namespace

void Repaint(HostWindow& w) {
    if (SDL_GL_MakeCurrent(w.sdl, w.gl) != 0)
        return;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(w.sdl, &width, &height);
    const win32::Window* layer = win32::FindWindow(w.window);
    const int menu = std::min(height, layer ? win32::MenuBarHeightOf(*layer) : 0);
    const int clientHeight = height - menu;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The class background is white; a dialog's face is drawn by the chrome.
    if (w.dialog)
        glClearColor(0.94f, 0.94f, 0.94f, 1.0f);
    else
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    const bool surface = w.showSurface && w.surfaceTexture;
    const bool frame = !surface && w.frameTexture;
    if (surface || frame) {
        // The image is stretched over the whole client area, so only the menu
        // band above it is cleared: every full-window pass costs a software
        // rasteriser a pass over every pixel.
        if (menu > 0) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, clientHeight, width, menu);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        if (surface)
            BlitTexture(w, w.surfaceTexture, w.surfaceWidth, w.surfaceHeight, width, clientHeight);
        else
            BlitTexture(w, w.frameTexture, w.frameWidth, w.frameHeight, width, clientHeight);
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The headless host's windows are seen by no one: their menus and
    // dialogs are driven by the script through the window layer, and what
    // is read back is the frame itself, so the chrome is not drawn there.
    if (!Headless())
        DrawChrome(w, width, height);
    SDL_GL_SwapWindow(w.sdl);
    if (w.repaintFrames > 0)
        --w.repaintFrames;
}

void PresentFrame(HWND window, unsigned glTexture, int width, int height, int swapInterval) {
    HostWindow* w = Find(window);
    if (!w)
        return;
    w->frameTexture = glTexture;
    w->frameWidth = width;
    w->frameHeight = height;
    w->showSurface = false;
    if (SDL_GL_MakeCurrent(w->sdl, w->gl) == 0 && swapInterval != w->swapInterval) {
        SDL_GL_SetSwapInterval(swapInterval);
        w->swapInterval = swapInterval;
    }
    Repaint(*w);
    w->lastPresentTicks = SDL_GetTicks();
    ++g_presented;
    FramePresented(window);
    if (g_frameHook)
        g_frameHook(window, g_presented);
}

void ForgetFrame(HWND window) {
    if (HostWindow* w = Find(window)) {
        w->frameTexture = 0;
        w->frameWidth = w->frameHeight = 0;
        w->repaintFrames = std::max(w->repaintFrames, 1);
    }
}

void PresentWindowSurface(HWND window, const std::uint32_t* pixels, int width, int height,
                          int pitchBytes) {
    HostWindow* w = Find(window);
    if (!w || !pixels || width <= 0 || height <= 0 || SDL_GL_MakeCurrent(w->sdl, w->gl) != 0)
        return;
    if (!w->surfaceTexture)
        glGenTextures(1, &w->surfaceTexture);
    glBindTexture(GL_TEXTURE_2D, w->surfaceTexture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitchBytes / 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // 0x00RRGGBB in memory is B, G, R, 0: the blit ignores alpha.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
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

bool ReadLastFrame(HWND window, std::vector<std::uint8_t>* rgba, int* width, int* height) {
    HostWindow* w = Find(window);
    if (!w || !w->frameTexture || !rgba || SDL_GL_MakeCurrent(w->sdl, w->gl) != 0)
        return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    rgba->assign(static_cast<size_t>(w->frameWidth) * static_cast<size_t>(w->frameHeight) * 4, 0);
    glBindTexture(GL_TEXTURE_2D, w->frameTexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    glBindTexture(GL_TEXTURE_2D, 0);
    if (width)
        *width = w->frameWidth;
    if (height)
        *height = w->frameHeight;
    return glGetError() == GL_NO_ERROR;
}

} // namespace rd::host

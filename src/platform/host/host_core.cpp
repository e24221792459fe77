// The host's common part: which host runs, SDL's video, the displays, the
// realised windows' geometry and style, cursors and message boxes.
#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/headless.h"
#include "platform/host/host_state.h"
#include "platform/win32/window_internal.h"

namespace rd::host {

HostState& State() {
    static HostState state;
    return state;
}

HostWindow* Find(HWND window) {
    auto& w = State().windows;
    const auto it = w.find(window);
    return it == w.end() ? nullptr : it->second.get();
}

HostWindow* FindBySdlId(Uint32 id) {
    for (auto& [h, w] : State().windows) {
        if (w->sdlId == id)
            return w.get();
    }
    return nullptr;
}

bool Headless() {
    return CurrentHostKind() == HostKind::Headless;
}

// [SECTION] Choosing the host and starting SDL
HostKind CurrentHostKind() {
    auto& s = State();
    if (!s.kindChosen) {
        const char* driver = SDL_getenv("SDL_VIDEODRIVER");
        const bool offscreen =
            driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        s.kind = offscreen ? HostKind::Headless : HostKind::Interactive;
        s.kindChosen = true;
    }
    return s.kind;
}

void UseHeadlessHost() {
    auto& s = State();
    if (s.videoReady)
        return;
    s.kind = HostKind::Headless;
    s.kindChosen = true;
}

namespace {

// A software OpenGL driver (llvmpipe) bins each frame's triangles into tens
// of megabytes of small blocks and frees them all when the frame is drawn.
// With glibc's default a freed run that large at the top of the heap is
// handed back to the system, and the next frame faults every page of it in
// again: hundreds of page faults a frame, half as much time again per
// frame. The heap keeps up to this much free memory instead, and blocks
// below the larger mapping threshold come from the heap too.
void KeepTheHeapForFrames() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}

} // namespace

bool EnsureVideo(const char** error) {
    auto& s = State();
    if (s.videoReady)
        return true;
    KeepTheHeapForFrames();
    if (CurrentHostKind() == HostKind::Headless)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // The window layer decides when the program ends, not SDL.
    SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error)
            *error = SDL_GetError();
        std::fprintf(stderr, "host: no video: %s\n", SDL_GetError());
        return false;
    }
    // The OpenGL library stays loaded for the whole run: otherwise SDL
    // unloads it with the last window and loads it again with the next one
    // (a dialog, a recreated main window), and the driver's own state goes
    // with it each time.
    SDL_GL_LoadLibrary(nullptr);
    s.videoReady = true;
    return true;
}

// [SECTION] Displays
int DisplayCount() {
    return EnsureVideo() ? SDL_GetNumVideoDisplays() : 0;
}
const char* DisplayName(int display) {
    return EnsureVideo() ? SDL_GetDisplayName(display) : nullptr;
}

namespace {
bool ToInfo(const SDL_DisplayMode& m, DisplayModeInfo* out) {
    if (!out)
        return false;
    *out = {m.w, m.h, m.refresh_rate, m.format};
    return true;
}
} // namespace

bool DesktopMode(int display, DisplayModeInfo* mode) {
    SDL_DisplayMode m{};
    return EnsureVideo() && SDL_GetDesktopDisplayMode(display, &m) == 0 && ToInfo(m, mode);
}
int DisplayModeCount(int display) {
    return EnsureVideo() ? SDL_GetNumDisplayModes(display) : 0;
}
bool DisplayMode(int display, int index, DisplayModeInfo* mode) {
    SDL_DisplayMode m{};
    return EnsureVideo() && SDL_GetDisplayMode(display, index, &m) == 0 && ToInfo(m, mode);
}

RECT DesktopRect() {
    SDL_Rect r{0, 0, 1024, 768};
    if (EnsureVideo())
        SDL_GetDisplayUsableBounds(0, &r);
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

RECT MaximizedRect(HWND window) {
    HostWindow* w = Find(window);
    if (w && !Headless()) {
        const int display = SDL_GetWindowDisplayIndex(w->sdl);
        SDL_Rect r{};
        if (display >= 0 && SDL_GetDisplayUsableBounds(display, &r) == 0)
            return {r.x, r.y, r.x + r.w, r.y + r.h};
    }
    return DesktopRect();
}

int MenuBarHeight() {
    return 19;
}

// [SECTION] Windows
namespace {

void SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

// The current context's default framebuffer has 8-bit RGB and a 24/8
// depth/stencil buffer.
bool FramebufferTakesFrames() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    auto size = [](GLenum attachment, GLenum what) {
        GLint bits = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, what, &bits);
        return bits;
    };
    while (glGetError() != GL_NO_ERROR) {
    }
    const bool fits = size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 &&
                      size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) == 8 &&
                      size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) == 8 &&
                      size(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE) == 24 &&
                      size(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE) == 8;
    return glGetError() == GL_NO_ERROR && fits;
}

// The size of the current context's pbuffer; -1 × -1 (matching no window)
// when it cannot be asked.
void FixedSurfaceSize(int* width, int* height) {
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLint w = -1, h = -1;
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE ||
        !eglQuerySurface(display, surface, EGL_WIDTH, &w) ||
        !eglQuerySurface(display, surface, EGL_HEIGHT, &h))
        w = h = -1;
    *width = w;
    *height = h;
}

} // namespace

bool RealiseWindow(HWND window, const HostWindowDesc& desc) {
    if (!EnsureVideo() || Find(window))
        return false;
    SetContextAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A device whose back buffer is the client area draws into the window's
    // own buffers, so they have what an X8R8G8B8 back buffer with a
    // depth/stencil buffer has. No alpha: a compositing window manager would
    // blend a window with an alpha channel into what lies behind it.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (!desc.bordered)
        flags |= SDL_WINDOW_BORDERLESS;
    if (desc.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    const int width = std::max<int>(1, desc.rect.right - desc.rect.left);
    const int height = std::max<int>(1, desc.rect.bottom - desc.rect.top);
    SDL_Window* sdl = SDL_CreateWindow(desc.title ? desc.title : "", desc.rect.left, desc.rect.top,
                                       width, height, flags);
    if (!sdl) {
        // A display without such visuals still gets a window; its device
        // draws into a texture then.
        SDL_GL_ResetAttributes();
        SetContextAttributes();
        sdl = SDL_CreateWindow(desc.title ? desc.title : "", desc.rect.left, desc.rect.top, width,
                               height, flags);
    }
    if (!sdl) {
        std::fprintf(stderr, "host: cannot create a window: %s\n", SDL_GetError());
        return false;
    }
    SDL_GLContext gl = SDL_GL_CreateContext(sdl);
    if (!gl) {
        std::fprintf(stderr, "host: no OpenGL 4.1 core context: %s\n", SDL_GetError());
        SDL_DestroyWindow(sdl);
        return false;
    }
    if (HostWindow* owner = Find(desc.owner); owner && !Headless())
        SDL_SetWindowModalFor(sdl, owner->sdl);
    auto w = std::make_unique<HostWindow>();
    w->window = window;
    w->sdl = sdl;
    w->gl = gl;
    w->sdlId = SDL_GetWindowID(sdl);
    w->dialog = desc.dialog;
    w->framebufferTakesFrames = FramebufferTakesFrames();
    if (Headless())
        FixedSurfaceSize(&w->fixedSurfaceWidth, &w->fixedSurfaceHeight);
    State().windows.emplace(window, std::move(w));
    if (desc.visible)
        SetHostWindowVisible(window, true);
    return true;
}

void DestroyHostWindow(HWND window) {
    auto& windows = State().windows;
    const auto it = windows.find(window);
    if (it == windows.end())
        return;
    HostWindow& w = *it->second;
    SDL_GL_MakeCurrent(w.sdl, w.gl);
    ReleaseChrome(w);
    if (w.surfaceTexture)
        glDeleteTextures(1, &w.surfaceTexture);
    if (w.readFramebuffer)
        glDeleteFramebuffers(1, &w.readFramebuffer);
    ReleaseFrameCopy(w);
    SDL_GL_MakeCurrent(w.sdl, nullptr);
    SDL_GL_DeleteContext(w.gl);
    SDL_DestroyWindow(w.sdl);
    windows.erase(it);
}

bool HasHostWindow(HWND window) {
    return Find(window) != nullptr;
}

void SetHostWindowRect(HWND window, const RECT& rect) {
    HostWindow* w = Find(window);
    if (!w)
        return;
    const int width = std::max<int>(1, rect.right - rect.left);
    const int height = std::max<int>(1, rect.bottom - rect.top);
    int cw = 0, ch = 0, cx = 0, cy = 0;
    SDL_GetWindowSize(w->sdl, &cw, &ch);
    SDL_GetWindowPosition(w->sdl, &cx, &cy);
    if (cw != width || ch != height)
        SDL_SetWindowSize(w->sdl, width, height);
    if (cx != rect.left || cy != rect.top)
        SDL_SetWindowPosition(w->sdl, rect.left, rect.top);
    w->repaintFrames = 2;
}

void SetHostWindowStyle(HWND window, bool bordered, bool resizable) {
    if (HostWindow* w = Find(window)) {
        SDL_SetWindowBordered(w->sdl, bordered ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(w->sdl, resizable ? SDL_TRUE : SDL_FALSE);
    }
}

void SetHostWindowVisible(HWND window, bool visible) {
    if (HostWindow* w = Find(window)) {
        if (visible) {
            SDL_ShowWindow(w->sdl);
            if (!Headless())
                SDL_RaiseWindow(w->sdl);
            w->repaintFrames = 2;
        } else {
            SDL_HideWindow(w->sdl);
        }
    }
}

void SetHostWindowTitle(HWND window, const char* title) {
    if (HostWindow* w = Find(window))
        SDL_SetWindowTitle(w->sdl, title ? title : "");
}

void SetHostMinimumSize(HWND window, int width, int height) {
    if (HostWindow* w = Find(window))
        SDL_SetWindowMinimumSize(w->sdl, std::max(1, width), std::max(1, height));
}

void SetHostWindowState(HWND window, int showCommand) {
    HostWindow* w = Find(window);
    if (!w || Headless()) // the headless window's state is the window layer's alone
        return;
    switch (showCommand) {
    case SW_MINIMIZE:
        SDL_MinimizeWindow(w->sdl);
        break;
    case SW_SHOWMAXIMIZED:
        SDL_MaximizeWindow(w->sdl);
        break;
    default:
        SDL_RestoreWindow(w->sdl);
        break;
    }
}

void SetHostMouseGrab(HWND window, bool grab) {
    if (HostWindow* w = Find(window))
        SDL_SetWindowMouseGrab(w->sdl, grab ? SDL_TRUE : SDL_FALSE);
}

SDL_Window* SdlWindowOf(HWND window) {
    HostWindow* w = Find(window);
    return w ? w->sdl : nullptr;
}

SDL_GLContext GlContextOf(HWND window) {
    HostWindow* w = Find(window);
    return w ? w->gl : nullptr;
}

bool MakeContextCurrent(HWND window) {
    HostWindow* w = Find(window);
    return w && SDL_GL_MakeCurrent(w->sdl, w->gl) == 0;
}

bool IsMinimized(HWND window) {
    const win32::Window* w = win32::FindWindow(window);
    return w && w->minimized;
}

bool HasLostDisplay(HWND window) {
    HostWindow* w = Find(window);
    if (!w)
        return false;
    if (w->lostDisplay)
        return true;
    if (Headless())
        return false;
    // A fullscreen window that the user leaves (Alt+Tab) is minimised by SDL,
    // and that is when its display is gone. Focus alone says nothing: on a
    // display without a window manager nobody may hold it.
    const Uint32 flags = SDL_GetWindowFlags(w->sdl);
    return (flags & SDL_WINDOW_FULLSCREEN) && (flags & SDL_WINDOW_MINIMIZED);
}

void ForceDeviceLoss(HWND window, bool lost) {
    if (HostWindow* w = Find(window))
        w->lostDisplay = lost;
}

// [SECTION] Cursor
void ShowSystemCursor(bool show) {
    if (State().videoReady && !Headless())
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SetSystemCursorImage(const std::uint32_t* pixels, int width, int height, int hotX, int hotY) {
    if (!State().videoReady || Headless() || !pixels)
        return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (!cursor)
        return;
    SDL_SetCursor(cursor);
    if (State().cursor)
        SDL_FreeCursor(State().cursor);
    State().cursor = cursor;
}

void SetDefaultSystemCursor() {
    if (!State().videoReady || Headless())
        return;
    SDL_SetCursor(SDL_GetDefaultCursor());
    if (State().cursor)
        SDL_FreeCursor(State().cursor);
    State().cursor = nullptr;
}

bool GlobalCursorPosition(POINT* point) {
    if (!State().videoReady || Headless() || !point)
        return false;
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    *point = {x, y};
    return true;
}

// [SECTION] Message boxes
std::vector<RecordedMessageBox>& RecordedMessageBoxes() {
    static std::vector<RecordedMessageBox> boxes;
    return boxes;
}

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    if (Headless()) {
        RecordedMessageBoxes().push_back({owner, text, caption, type});
        return IDOK;
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    const UINT icon = type & 0xF0;
    if (icon == MB_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if (icon == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    const bool okCancel = (type & 0x0F) == MB_OKCANCEL;
    const SDL_MessageBoxButtonData buttons[] = {
        {okCancel ? Uint32{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT}
                  : Uint32{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT |
                           SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT},
         IDOK, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"},
    };
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = SdlWindowOf(owner);
    data.title = caption;
    data.message = text;
    data.numbuttons = okCancel ? 2 : 1;
    data.buttons = buttons;
    int pressed = IDOK;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        // No way to show it: the text still reaches the user on stderr.
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return IDOK;
    }
    return pressed < 0 ? (okCancel ? IDCANCEL : IDOK) : pressed;
}

} // namespace rd::host

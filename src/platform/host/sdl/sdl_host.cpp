// The sdl host: windows on the desktop through SDL's own video driver (X11 or
// Wayland), with their menu bar and dialog controls drawn as chrome, the
// system cursor, fullscreen on a display, the keyboard focus and SDL's
// message boxes.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/host_driver.h"
#include "platform/host/host_state.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/win32/host_entry.h"

namespace rd::host {

namespace sdl {
namespace {

struct SdlHostState {
    SDL_Cursor* cursor = nullptr;
    bool appFocused = true;
};
SdlHostState& SdlState() {
    static SdlHostState state;
    return state;
}

// [SECTION] Video
// The sdl host shows windows on a display. SDL falls back to its offscreen
// driver when no display can be opened; the windows would then be shown
// nowhere and the program would wait for input that never comes, so the
// host refuses, naming the display it was given.
const char* VideoProblem(const char* sdlError) {
    const char* driver = sdlError ? nullptr : SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)
        return nullptr;
    static std::string message;
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    std::string display;
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        display = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    } else {
        display = "cannot open the display";
        if (x11 && *x11)
            display += std::string(" DISPLAY=") + x11;
        if (wayland && *wayland)
            display += std::string(" WAYLAND_DISPLAY=") + wayland;
    }
    message = display + " (SDL: " + (sdlError ? sdlError : "only its offscreen driver started") +
              "). The program's windows need a desktop; without one, "
              "roughdiffuse-capture draws the program's frames into a picture.";
    return message.c_str();
}

float DisplayDpi() {
    const float resource = X11ResourceDpi();
    if (resource > 0.0f)
        return resource;
    float horizontal = 0.0f;
    if (SDL_GetDisplayDPI(0, nullptr, &horizontal, nullptr) == 0 && horizontal >= 24.0f &&
        horizontal <= 960.0f)
        return horizontal;
    return 0.0f;
}

// [SECTION] Windows
bool RealiseWindow(HostWindow& w, const HostWindowDesc& desc, const HostWindow* owner) {
    if (!CreateSdlWindow(w, desc))
        return false;
    FilterWakeUpErrors(w.sdl);
    if (owner)
        SDL_SetWindowModalFor(w.sdl, owner->sdl);
    return true;
}

void DestroyWindow(HostWindow& w) {
    SDL_GL_MakeCurrent(w.sdl, w.gl);
    ReleaseChrome(w);
    ReleaseSdlWindow(w);
}

void SetWindowVisible(HostWindow& w, bool visible) {
    if (visible) {
        // SDL writes the window's Motif hints with its style, so a dialog's
        // are set again just before it is mapped.
        if (w.dialog && !(SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_SHOWN))
            MarkModalDialog(w.sdl);
        SDL_ShowWindow(w.sdl);
        SDL_RaiseWindow(w.sdl);
    } else {
        SDL_HideWindow(w.sdl);
    }
}

void SetWindowState(HostWindow& w, int showCommand) {
    switch (showCommand) {
    case SW_MINIMIZE:
        SDL_MinimizeWindow(w.sdl);
        break;
    case SW_SHOWMAXIMIZED:
        SDL_MaximizeWindow(w.sdl);
        break;
    default:
        SDL_RestoreWindow(w.sdl);
        break;
    }
}

bool MaximizedRect(const HostWindow& w, RECT* rect) {
    const int display = SDL_GetWindowDisplayIndex(w.sdl);
    SDL_Rect r{};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &r) != 0)
        return false;
    *rect = {r.x, r.y, r.x + r.w, r.y + r.h};
    return true;
}

int DisplayIndexOf(const HostWindow& w) {
    const int display = SDL_GetWindowDisplayIndex(w.sdl);
    return display < 0 ? 0 : display;
}

bool DisplayOrigin(const HostWindow& w, POINT* origin) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(DisplayIndexOf(w), &bounds) != 0)
        return false;
    *origin = {bounds.x, bounds.y};
    return true;
}

void SetFullscreen(HostWindow& w, const FullscreenMode* mode) {
    if (!mode) {
        // The caller puts the window back where it was. SDL ignores a
        // border asked for while the window is fullscreen, so the window
        // layer's style is applied again now that it is not.
        if (SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_FULLSCREEN) {
            SDL_SetWindowFullscreen(w.sdl, 0);
            SetSdlWindowStyle(w, w.bordered, w.resizable);
        }
        return;
    }
    const int display = DisplayIndexOf(w);
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(display, &desktop);
    const bool desktopMode = desktop.w == mode->width && desktop.h == mode->height &&
                             (mode->refreshRate == 0 || desktop.refresh_rate == 0 ||
                              desktop.refresh_rate == mode->refreshRate);
    if (desktopMode) {
        // The display keeps its mode: the window only covers it.
        SDL_SetWindowFullscreen(w.sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_DisplayMode wanted{};
    wanted.w = mode->width;
    wanted.h = mode->height;
    wanted.refresh_rate = mode->refreshRate;
    SDL_DisplayMode closest{};
    if (SDL_GetClosestDisplayMode(display, &wanted, &closest))
        SDL_SetWindowDisplayMode(w.sdl, &closest);
    SDL_SetWindowFullscreen(w.sdl, SDL_WINDOW_FULLSCREEN);
}

bool LostDisplay(const HostWindow& w) {
    // A fullscreen window that the user leaves (Alt+Tab) is minimised by SDL,
    // and that is when its display is gone. Focus alone says nothing: on a
    // display without a window manager nobody may hold it.
    const Uint32 flags = SDL_GetWindowFlags(w.sdl);
    return (flags & SDL_WINDOW_FULLSCREEN) && (flags & SDL_WINDOW_MINIMIZED);
}

// [SECTION] Events
void WaitEvents(int timeoutMs, bool eventsHandled) {
    if (eventsHandled)
        return;
    // Chrome that is still settling (or an open menu) is drawn at about
    // 60 frames a second; otherwise the wait is for the next event.
    int limit = timeoutMs;
    if (ChromeBusy() || EndQuietDrags())
        limit = (limit < 0) ? 16 : std::min(limit, 16);
    SDL_Event e;
    const int got = limit < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, limit);
    if (got) {
        HandleEvent(e);
        while (SDL_PollEvent(&e))
            HandleEvent(e);
    }
}

bool TakeEvent(HostWindow& w, const SDL_Event& e) {
    // The keys stay the window layer's: its menu loop reads them while a
    // menu is open, as a dialog's keyboard interface reads a dialog's.
    ChromeEvent(w, e);
    return false;
}

bool MouseButtonHeld() {
    return (SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
}

void UpdateActivation() {
    SDL_Window* focus = SDL_GetKeyboardFocus();
    bool ours = false;
    for (auto& [h, w] : State().windows)
        ours = ours || (w->sdl == focus);
    if (ours != SdlState().appFocused) {
        SdlState().appFocused = ours;
        win32::HostActivateApp(ours);
    }
}

bool ChromeOpen(const HostWindow& w) {
    return w.menuOpen || ChromeMenuActive(w);
}

// [SECTION] Cursor
void ShowCursor(bool show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SetCursorImage(const std::uint32_t* pixels, int width, int height, int hotX, int hotY) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (!cursor)
        return;
    SDL_SetCursor(cursor);
    if (SdlState().cursor)
        SDL_FreeCursor(SdlState().cursor);
    SdlState().cursor = cursor;
}

void SetDefaultCursor() {
    SDL_SetCursor(SDL_GetDefaultCursor());
    if (SdlState().cursor)
        SDL_FreeCursor(SdlState().cursor);
    SdlState().cursor = nullptr;
}

bool GlobalCursorPosition(POINT* point) {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    *point = {x, y};
    return true;
}

// [SECTION] Message boxes
int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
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

} // namespace
} // namespace sdl

const HostDriver kSdlHost = {
    .name = "sdl",
    .description = "windows on the desktop (SDL2)",
    .sdlVideoDriver = nullptr,
    .swapKeepsBackBuffer = false,
    .surfaceIsClientArea = false,
    .VideoProblem = sdl::VideoProblem,
    .DisplayDpi = sdl::DisplayDpi,
    .RealiseWindow = sdl::RealiseWindow,
    .DestroyWindow = sdl::DestroyWindow,
    .SetWindowRect = SetSdlWindowRect,
    .SetWindowStyle = SetSdlWindowStyle,
    .SetWindowVisible = sdl::SetWindowVisible,
    .SetWindowState = sdl::SetWindowState,
    .MaximizedRect = sdl::MaximizedRect,
    .SetFullscreen = sdl::SetFullscreen,
    .DisplayOrigin = sdl::DisplayOrigin,
    .LostDisplay = sdl::LostDisplay,
    .WaitEvents = sdl::WaitEvents,
    .TakeEvent = sdl::TakeEvent,
    .MouseButtonHeld = sdl::MouseButtonHeld,
    .UpdateActivation = sdl::UpdateActivation,
    .EventsPumped = ApplyChromeActions,
    .DrawChrome = DrawChrome,
    .ChromeOpen = sdl::ChromeOpen,
    .ShowCursor = sdl::ShowCursor,
    .SetCursorImage = sdl::SetCursorImage,
    .SetDefaultCursor = sdl::SetDefaultCursor,
    .GlobalCursorPosition = sdl::GlobalCursorPosition,
    .MessageBox = sdl::MessageBox,
    .QueueDry = nullptr,
    .DialogOpened = nullptr,
    .IdleTimeoutMs = nullptr,
};

} // namespace rd::host

#include "platform/d3d9/device_window.h"

#include <SDL.h>

#include "platform/host/host.h"
#include "platform/win32/win32.h"

namespace rd::d3d9 {

bool WindowClientSize(HWND window, UINT* width, UINT* height) {
    RECT client{};
    if (!window || !GetClientRect(window, &client))
        return false;
    *width = static_cast<UINT>(client.right - client.left);
    *height = static_cast<UINT>(client.bottom - client.top);
    return true;
}

bool WindowLosesDevice(HWND window, bool windowed) {
    if (!window)
        return false;
    if (rd::host::HasLostDisplay(window))
        return true;
    return !windowed && rd::host::IsMinimized(window);
}

bool HostShowsCursors() {
    return rd::host::CurrentHostKind() == rd::host::HostKind::Interactive;
}

void ApplyWindowMode(HWND window, const D3DPRESENT_PARAMETERS& parameters) {
    if (!window)
        return;
    const bool interactive = rd::host::CurrentHostKind() == rd::host::HostKind::Interactive;
    SDL_Window* sdl = interactive ? rd::host::SdlWindowOf(window) : nullptr;
    if (parameters.Windowed) {
        // The caller puts the window back where it was.
        if (sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN))
            SDL_SetWindowFullscreen(sdl, 0);
        return;
    }
    // As on the platform, a fullscreen device's window covers its display,
    // on top, at the mode's size.
    const int width = static_cast<int>(parameters.BackBufferWidth);
    const int height = static_cast<int>(parameters.BackBufferHeight);
    int x = 0;
    int y = 0;
    int display = 0;
    if (sdl) {
        display = SDL_GetWindowDisplayIndex(sdl) < 0 ? 0 : SDL_GetWindowDisplayIndex(sdl);
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display, &bounds) == 0) {
            x = bounds.x;
            y = bounds.y;
        }
    }
    SetWindowPos(window, HWND_TOPMOST, x, y, width, height, SWP_SHOWWINDOW);
    if (!sdl)
        return;
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(display, &desktop);
    const bool desktopMode =
        desktop.w == width && desktop.h == height &&
        (parameters.FullScreen_RefreshRateInHz == 0 || desktop.refresh_rate == 0 ||
         desktop.refresh_rate == static_cast<int>(parameters.FullScreen_RefreshRateInHz));
    if (desktopMode) {
        // The display keeps its mode: the window only covers it.
        SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    wanted.refresh_rate = static_cast<int>(parameters.FullScreen_RefreshRateInHz);
    SDL_DisplayMode closest{};
    if (SDL_GetClosestDisplayMode(display, &wanted, &closest))
        SDL_SetWindowDisplayMode(sdl, &closest);
    SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN);
}

} // namespace rd::d3d9

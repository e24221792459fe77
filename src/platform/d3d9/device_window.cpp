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
    // Only the interactive host has displays whose mode can change.
    if (!window || rd::host::CurrentHostKind() != rd::host::HostKind::Interactive)
        return;
    SDL_Window* sdl = rd::host::SdlWindowOf(window);
    if (!sdl)
        return;
    if (parameters.Windowed) {
        if (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN)
            SDL_SetWindowFullscreen(sdl, 0);
        return;
    }
    SDL_DisplayMode wanted{};
    wanted.w = static_cast<int>(parameters.BackBufferWidth);
    wanted.h = static_cast<int>(parameters.BackBufferHeight);
    wanted.refresh_rate = static_cast<int>(parameters.FullScreen_RefreshRateInHz);
    SDL_DisplayMode closest{};
    const int display = SDL_GetWindowDisplayIndex(sdl);
    if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &closest))
        SDL_SetWindowDisplayMode(sdl, &closest);
    SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN);
}

} // namespace rd::d3d9

// The sdl host's own parts, shared by its files: the chrome (menu bar and
// dialog controls drawn with Dear ImGui). Platform-internal.
#pragma once

#include <SDL.h>

#include "platform/host/host_state.h"

namespace rd::host {

// [SECTION] Chrome (sdl_chrome.cpp)
void DrawChrome(HostWindow& w, int drawableWidth, int drawableHeight);
void ReleaseChrome(HostWindow& w);
void ChromeEvent(HostWindow& w, const SDL_Event& event);
// The menu bar is open: a popup is shown, or the keyboard has the bar.
bool ChromeMenuActive(const HostWindow& w);
// The actions the user took in the chrome during the last frame are applied
// after it, outside ImGui, since they run window procedures.
void ApplyChromeActions();

// [SECTION] X11 (sdl_x11.cpp): nothing happens on other video drivers
// The window is a modal dialog of its owner to the window manager: called
// before it is first shown.
void MarkModalDialog(SDL_Window* dialog);
// Installed at the first window: a BadWindow error of SDL's wake-up message
// to a window destroyed meanwhile does not end the program.
void FilterWakeUpErrors(SDL_Window* window);
// The Xft.dpi resource of the display SDL's X11 driver runs on; 0 when it
// has none (or SDL runs on another driver).
float X11ResourceDpi();

} // namespace rd::host

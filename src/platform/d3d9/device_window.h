// What the device asks of the window it presents to, through the host.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace rd::d3d9 {

// The window's client-area size; false when there is no such window.
bool WindowClientSize(HWND window, UINT* width, UINT* height);
// A fullscreen device is lost while its window is minimised or has lost the
// display; a windowed one while the window has lost the display.
bool WindowLosesDevice(HWND window, bool windowed);
// Device cursors become the host's cursors only on a host with a system
// cursor (the sdl host).
bool HostShowsCursors();
// Fullscreen parameters put the window on its display in their mode;
// windowed ones take it back to the desktop.
void ApplyWindowMode(HWND window, const D3DPRESENT_PARAMETERS& parameters);

} // namespace rd::d3d9

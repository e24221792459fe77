// What the window layer asks of the host for its top-level windows: realise
// them as host windows with an OpenGL context, keep their geometry and style,
// draw their chrome (menu bar, dialog controls) and turn the host's events
// into the window layer's messages. Platform-internal.
#pragma once

#include "platform/win32/win32_types.h"

namespace rd::host {

struct HostWindowDesc {
    const char* title;
    RECT rect; // screen coordinates, content area (menu bar included)
    bool bordered;
    bool resizable;
    bool visible;
    bool dialog; // drawn as a dialog from its controls
    HWND owner;  // the window a dialog belongs to (kept above it), or nullptr
};

// Creates the host window and its context; false (nothing made) on failure.
bool RealiseWindow(HWND window, const HostWindowDesc& desc);
void DestroyHostWindow(HWND window);
bool HasHostWindow(HWND window);
void SetHostWindowRect(HWND window, const RECT& rect);
void SetHostWindowStyle(HWND window, bool bordered, bool resizable);
void SetHostWindowVisible(HWND window, bool visible);
void SetHostWindowTitle(HWND window, const char* title);
void SetHostMinimumSize(HWND window, int width, int height);
void SetHostWindowState(HWND window, int showCommand); // SW_MINIMIZE, SW_SHOWMAXIMIZED, SW_RESTORE
void SetHostMouseGrab(HWND window, bool grab);
// The rectangle a maximised window takes (the usable desktop).
RECT MaximizedRect(HWND window);
RECT DesktopRect();

// The chrome's measures: the menu bar's height in pixels, and the dialog base
// units (average character width and height of the dialog font).
int MenuBarHeight();
// The chrome's size against 96 DPI: 1 on the headless host; on a display,
// from its DPI (the Xft.dpi resource a desktop sets, else SDL's display
// DPI), in quarter steps. Asked once, when video has started.
float ChromeScale();
SIZE DialogBaseUnits();

// Runs the host's events through the window layer: every pending one, or,
// with `wait`, blocks until at least one arrives (repainting the chrome in
// the meantime) or `timeoutMs` passes (negative: no limit).
void PumpEvents(bool wait, int timeoutMs = -1);
// Something the chrome shows changed (menu, dialog controls, a GDI image).
void RequestRepaint(HWND window);
// The cursor and mouse: hide or show the system cursor; a cursor image as
// 32-bit pixels 0xAARRGGBB, top row first.
void ShowSystemCursor(bool show);
void SetSystemCursorImage(const std::uint32_t* pixels, int width, int height, int hotX, int hotY);
void SetDefaultSystemCursor();
bool GlobalCursorPosition(POINT* point);

// Message boxes: blocks until closed (the headless host records it instead).
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// The window layer's waits call the running host's optional hooks QueueDry,
// DialogOpened and IdleTimeoutMs (host_driver.h) where it has them.

} // namespace rd::host

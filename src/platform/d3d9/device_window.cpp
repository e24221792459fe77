/*
 * Connects the device to its window through Win32 calls and the host layer: it reads the client
 * size, decides whether the window's state costs the device its display, and switches between
 * windowed and fullscreen. No state is kept here, and the functions that take a window accept a
 * null one.
 */
#include "platform/d3d9/device_window.h"

#include "platform/host/host.h"
#include "platform/win32/win32.h"

namespace rd::d3d9 {

bool WindowClientSize(HWND window, UINT* width, UINT* height) {
    RECT client{};
    // On failure the outputs are left as they were, so callers must test the result before using
    // them.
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
    // Being minimised counts only in fullscreen.
    return !windowed && rd::host::IsMinimized(window);
}

bool HostShowsCursors() {
    return rd::host::ShowsSystemCursor();
}

void ApplyWindowMode(HWND window, const D3DPRESENT_PARAMETERS& parameters) {
    if (!window)
        return;
    if (parameters.Windowed) {
        // The caller puts the window back where it was.
        rd::host::SetFullscreen(window, nullptr);
        return;
    }
    // As on the platform, a fullscreen device's window covers its display,
    // on top, at the mode's size.
    const int width = static_cast<int>(parameters.BackBufferWidth);
    const int height = static_cast<int>(parameters.BackBufferHeight);
    const POINT origin = rd::host::DisplayOrigin(window);
    SetWindowPos(window, HWND_TOPMOST, origin.x, origin.y, width, height, SWP_SHOWWINDOW);
    // The mode lives on this stack frame, so the pointer passed below is valid only during that
    // call.
    const rd::host::FullscreenMode mode{width, height,
                                        static_cast<int>(parameters.FullScreen_RefreshRateInHz)};
    rd::host::SetFullscreen(window, &mode);
}

} // namespace rd::d3d9

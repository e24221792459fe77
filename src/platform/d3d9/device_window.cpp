#include "platform/d3d9/device_window.h"

namespace rd::d3d9 {

// The host's windows are not on this branch yet: a device has no window to
// ask, so sizes must be given and nothing is lost or shown.
bool WindowClientSize(HWND, UINT*, UINT*) {
    return false;
}
bool WindowLosesDevice(HWND, bool) {
    return false;
}
bool HostShowsCursors() {
    return false;
}
void ApplyWindowMode(HWND, const D3DPRESENT_PARAMETERS&) {}

} // namespace rd::d3d9

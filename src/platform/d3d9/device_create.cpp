// Creates a device on one adapter of a machine description.
#include "platform/d3d9/machine_description.h"

namespace rd::d3d9 {

HRESULT CreateDeviceOnMachine(IDirect3D9* /*direct3D*/, const MachineDescription& /*machine*/,
                              UINT /*adapter*/, D3DDEVTYPE /*deviceType*/, HWND /*focusWindow*/,
                              DWORD /*behaviorFlags*/,
                              D3DPRESENT_PARAMETERS* /*presentationParameters*/,
                              IDirect3DDevice9** returnedDevice) {
    if (returnedDevice)
        *returnedDevice = nullptr;
    return D3DERR_NOTAVAILABLE;
}

} // namespace rd::d3d9

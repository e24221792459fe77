// Creates a device on one adapter of a machine description, and the test
// hooks that reach into a device.
#include <string>

#include "platform/d3d9/d3d9_testing.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/machine_description.h"
#include "platform/d3d9/null/null_renderer.h"
#include "platform/d3d9/refusal.h"

namespace rd::d3d9 {

// Turns a creation request into a working device, refusing it step by step before anything is
// built. The request is matched to an adapter and a device type, then the behaviour flags are held
// against that device's capabilities, and last come the window and the renderer. The new Device
// owns its renderer and is handed out once Initialize succeeds. The hooks below take the public
// interface and cast it back to Device, answering false or null for any other object.
HRESULT CreateDeviceOnMachine(IDirect3D9* direct3D, const MachineDescription& machine, UINT adapter,
                              D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                              D3DPRESENT_PARAMETERS* presentationParameters,
                              IDirect3DDevice9** returnedDevice) {
    if (!returnedDevice)
        return Refuse(Refusal::NullPointer);
    *returnedDevice = nullptr;
    // The result is already null here, so this and each later refusal leaves the caller with no
    // stale pointer.
    if (!presentationParameters || adapter >= machine.adapters.size())
        return Refuse(presentationParameters ? Refusal::NoSuchAdapter : Refusal::NullPointer);
    const MachineAdapter& machineAdapter = machine.adapters[adapter];
    const MachineDevice* machineDevice = nullptr;
    // The loop runs to the end, so if an adapter lists two devices of one type, the last is taken.
    for (const MachineDevice& candidate : machineAdapter.devices)
        if (candidate.type == deviceType)
            machineDevice = &candidate;
    if (!machineDevice)
        return Refuse(Refusal::NoDeviceOfType);
    // Exactly one way of processing vertices, and a pure device only with
    // hardware processing.
    const DWORD processing =
        behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         D3DCREATE_MIXED_VERTEXPROCESSING);
    // Comparing for equality refuses both none and several: no flag gives 0, and software with
    // hardware gives a combined value that equals none of the three.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return Refuse(Refusal::VertexProcessingNotOne);
    const DWORD devCaps = machineDevice->caps.DevCaps;
    // Mixed processing needs hardware transform and lighting as well, since it can switch to it.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        !(devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return Refuse(Refusal::HardwareProcessingWithoutTnl);
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) &&
        (processing != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(devCaps & D3DDEVCAPS_PUREDEVICE)))
        return Refuse(Refusal::PureDeviceNeedsHardware);
    // The presentation window takes precedence over the focus window for the OpenGL renderer.
    HWND window =
        presentationParameters->hDeviceWindow ? presentationParameters->hDeviceWindow : focusWindow;
    if (!presentationParameters->Windowed && !focusWindow && !presentationParameters->hDeviceWindow)
        return Refuse(Refusal::NoWindow);

    std::unique_ptr<Renderer> renderer;
    NullRenderer* nullRenderer = nullptr;
    if (machine.renderer == RendererKind::Null) {
        auto made = std::make_unique<NullRenderer>();
        // The plain pointer is taken before the move, which leaves made empty.
        nullRenderer = made.get();
        renderer = std::move(made);
    } else {
        std::string error;
        renderer = CreateOpenGlRenderer(window, &error);
        if (!renderer)
            return Refuse(Refusal::NoRenderer);
    }
    auto* device = new Device(direct3D, machineAdapter, *machineDevice, adapter, focusWindow,
                              behaviorFlags, std::move(renderer), nullRenderer);
    const HRESULT hr = device->Initialize(presentationParameters);
    if (hr < 0) {
        // Release gives back the reference the device was made with; its protected destructor
        // rules out a plain delete. The caller's pointer stays null.
        device->Release();
        return hr;
    }
    *returnedDevice = device;
    return D3D_OK;
}

// dynamic_cast gives null for a null pointer and for another implementation of the interface, and
// both end in false.
bool ForceDeviceLoss(IDirect3DDevice9* device) {
    auto* ours = dynamic_cast<Device*>(device);
    if (!ours)
        return false;
    ours->ForceLoss(true);
    return true;
}

// Lifts the forced condition set by ForceDeviceLoss.
bool EndDeviceLoss(IDirect3DDevice9* device) {
    auto* ours = dynamic_cast<Device*>(device);
    if (!ours)
        return false;
    ours->ForceLoss(false);
    return true;
}

// Null also for a device on the OpenGL renderer, which has no record.
NullRecord* NullRecordOf(IDirect3DDevice9* device) {
    auto* ours = dynamic_cast<Device*>(device);
    if (!ours || !ours->GetNullRenderer())
        return nullptr;
    return &ours->GetNullRenderer()->Record();
}

} // namespace rd::d3d9

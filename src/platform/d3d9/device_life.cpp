#include "platform/d3d9/device_life.h"

namespace rd::d3d9 {
namespace {

// A lost device's state once it looks at the loss again.
DeviceLife Seen(DeviceLife state, bool lossHolds) {
    if (state == DeviceLife::Operational)
        return state;
    return lossHolds ? DeviceLife::Lost : DeviceLife::NotReset;
}

} // namespace

LifeStep StepLife(DeviceLife state, LifeEvent event, bool lossHolds) {
    switch (event) {
    case LifeEvent::TestCooperativeLevel: {
        const DeviceLife next = state == DeviceLife::Operational && lossHolds
                                    ? DeviceLife::Lost
                                    : Seen(state, lossHolds);
        const HRESULT result = next == DeviceLife::Operational ? D3D_OK
                               : next == DeviceLife::Lost      ? D3DERR_DEVICELOST
                                                               : D3DERR_DEVICENOTRESET;
        return {next, result};
    }
    case LifeEvent::Present:
        // A lost device presents nothing until a Reset, even once the loss
        // is over.
        if (state == DeviceLife::Operational)
            return lossHolds ? LifeStep{DeviceLife::Lost, D3DERR_DEVICELOST}
                             : LifeStep{DeviceLife::Operational, D3D_OK};
        return {Seen(state, lossHolds), D3DERR_DEVICELOST};
    case LifeEvent::Reset:
        // An operational device resets without looking: a loss that began
        // since is noticed at the next Present.
        if (state != DeviceLife::Operational && lossHolds)
            return {DeviceLife::Lost, D3DERR_DEVICELOST};
        return {Seen(state, lossHolds), D3D_OK};
    case LifeEvent::ResetSucceeded:
        return {DeviceLife::Operational, D3D_OK};
    case LifeEvent::ResetFailed:
        return {lossHolds ? DeviceLife::Lost : DeviceLife::NotReset, D3D_OK};
    case LifeEvent::LossForced:
        return {DeviceLife::Lost, D3D_OK};
    }
    return {state, D3D_OK};
}

} // namespace rd::d3d9

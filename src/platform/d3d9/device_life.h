// The device's life between losses, as TestCooperativeLevel reports it, and
// every step of it in one function: which state a call leaves the device in
// and what the call returns because of it.
//
// A device is lost when its loss holds: a fullscreen device's window is
// minimised, the window has lost its display, or a test forced the loss. The
// device notices a loss that begins at TestCooperativeLevel and Present (not
// in a draw: drawing goes on, unseen, until the frame is presented), and
// notices that it ended at TestCooperativeLevel, Present and Reset.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

namespace rd::d3d9 {

enum class DeviceLife : std::uint8_t {
    Operational, // D3D_OK: draws and presents
    Lost,        // D3DERR_DEVICELOST: the loss holds; nothing brings the device back yet
    NotReset,    // D3DERR_DEVICENOTRESET: the loss is over; a Reset brings the device back
};

enum class LifeEvent : std::uint8_t {
    TestCooperativeLevel,
    Present,        // a Present whose own arguments were accepted
    Reset,          // a Reset whose pointer was accepted, before it goes on
    ResetSucceeded, // the Reset made the device anew
    ResetFailed,    // the Reset was refused (objects held, parameters refused)
    LossForced,     // a test or tool lost the device on purpose
};

struct LifeStep {
    DeviceLife next;
    // What the call returns because of the device's life; D3D_OK when the
    // call goes on (Present presents, Reset resets) or keeps its own result.
    HRESULT result;
};

// The step from `state` at `event`, with the loss holding or not.
LifeStep StepLife(DeviceLife state, LifeEvent event, bool lossHolds);

} // namespace rd::d3d9

// The device's life as one table: from each state, at each call, with the
// loss holding or over, the state the device is left in and what the call
// returns, as the platform's TestCooperativeLevel, Present and Reset
// documentation puts it.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/d3d9/device_life.h"

namespace rd::d3d9 {

// GoogleTest finds this through argument-dependent lookup when it prints a DeviceLife in a failed
// EXPECT_EQ. It therefore stands in rd::d3d9 itself: inside the unnamed namespace below, that
// lookup would pass it by and the message would lack the state's name.
std::ostream& operator<<(std::ostream& out, DeviceLife life) {
    switch (life) {
    case DeviceLife::Operational:
        return out << "Operational";
    case DeviceLife::Lost:
        return out << "Lost";
    case DeviceLife::NotReset:
        return out << "NotReset";
    }
    // Reached only by a value outside the three enumerators. The switch has no default label, so a
    // compiler that warns about unhandled enumerators can point here when a state is added.
    return out << "?";
}

namespace {

constexpr DeviceLife kOk = DeviceLife::Operational;
constexpr DeviceLife kLost = DeviceLife::Lost;
constexpr DeviceLife kNotReset = DeviceLife::NotReset;
constexpr bool kHolds = true;
constexpr bool kOver = false;

// Each row is a single step from a state given outright, so rows don't depend on their order. A
// whole recovery is read by chaining them: Lost at Reset with the loss over gives NotReset and
// D3D_OK, and ResetSucceeded from NotReset then gives Operational.
TEST(DeviceLife, EveryStepOfTheTable) {
    struct Case {
        const char* what;
        DeviceLife state;
        LifeEvent event;
        bool lossHolds;
        DeviceLife next;
        HRESULT result;
    };
    using E = LifeEvent;
    // TestCooperativeLevel and Present move the state alike and differ in what they return. From
    // Lost with the loss over, both go to NotReset, but the first returns D3DERR_DEVICENOTRESET
    // and the second still D3DERR_DEVICELOST.
    const Case cases[] = {
        {"test: working", kOk, E::TestCooperativeLevel, kOver, kOk, D3D_OK},
        {"test: a loss begins", kOk, E::TestCooperativeLevel, kHolds, kLost, D3DERR_DEVICELOST},
        {"test: still lost", kLost, E::TestCooperativeLevel, kHolds, kLost, D3DERR_DEVICELOST},
        {"test: the loss ended", kLost, E::TestCooperativeLevel, kOver, kNotReset,
         D3DERR_DEVICENOTRESET},
        {"test: waiting for a Reset", kNotReset, E::TestCooperativeLevel, kOver, kNotReset,
         D3DERR_DEVICENOTRESET},
        {"test: lost again before the Reset", kNotReset, E::TestCooperativeLevel, kHolds, kLost,
         D3DERR_DEVICELOST},

        {"present: working", kOk, E::Present, kOver, kOk, D3D_OK},
        {"present: a loss begins", kOk, E::Present, kHolds, kLost, D3DERR_DEVICELOST},
        {"present: still lost", kLost, E::Present, kHolds, kLost, D3DERR_DEVICELOST},
        {"present: the loss ended, no Reset yet", kLost, E::Present, kOver, kNotReset,
         D3DERR_DEVICELOST},
        {"present: waiting for a Reset", kNotReset, E::Present, kOver, kNotReset,
         D3DERR_DEVICELOST},
        {"present: lost again before the Reset", kNotReset, E::Present, kHolds, kLost,
         D3DERR_DEVICELOST},

        {"reset: working", kOk, E::Reset, kOver, kOk, D3D_OK},
        {"reset: a loss that began is seen at the next Present", kOk, E::Reset, kHolds, kOk,
         D3D_OK},
        {"reset: still lost", kLost, E::Reset, kHolds, kLost, D3DERR_DEVICELOST},
        {"reset: the loss ended", kLost, E::Reset, kOver, kNotReset, D3D_OK},
        {"reset: waiting for it", kNotReset, E::Reset, kOver, kNotReset, D3D_OK},
        {"reset: lost again", kNotReset, E::Reset, kHolds, kLost, D3DERR_DEVICELOST},

        {"reset made the device anew", kNotReset, E::ResetSucceeded, kOver, kOk, D3D_OK},
        {"reset of a working device", kOk, E::ResetSucceeded, kOver, kOk, D3D_OK},
        {"refused reset of a working device", kOk, E::ResetFailed, kOver, kNotReset, D3D_OK},
        {"refused reset while waiting", kNotReset, E::ResetFailed, kOver, kNotReset, D3D_OK},
        {"refused reset as a loss begins", kOk, E::ResetFailed, kHolds, kLost, D3D_OK},

        {"forced loss of a working device", kOk, E::LossForced, kHolds, kLost, D3D_OK},
        {"forced loss while waiting", kNotReset, E::LossForced, kHolds, kLost, D3D_OK},
    };
    for (const Case& c : cases) {
        const LifeStep step = StepLife(c.state, c.event, c.lossHolds);
        // EXPECT lets the remaining rows run after a mismatch, and the text of the row tells which
        // one failed.
        EXPECT_EQ(step.next, c.next) << c.what;
        EXPECT_EQ(step.result, c.result) << c.what;
    }
}

} // namespace
} // namespace rd::d3d9

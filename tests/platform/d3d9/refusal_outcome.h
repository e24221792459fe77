// Asserting on refusals: what a call did, as its result and the refusal it
// recorded, compared with what the case expects. A case of "this is refused"
// then passes only when the check it is about fired, not any other that
// happens to return the same code.
//
//   EXPECT_EQ(RD_OUTCOME(device->Reset(&p)), Refused(Refusal::ResetWhileHeld));
//   EXPECT_EQ(RD_OUTCOME(device->Reset(&p)), NotRefused());
#pragma once

#include <gtest/gtest.h>

#include <ios>
#include <ostream>

#include "platform/d3d9/refusal.h"

namespace rd::d3d9::test {

struct Outcome {
    HRESULT result;
    Refusal refusal; // Refusal::None: no check refused the call
};

inline bool operator==(const Outcome& a, const Outcome& b) {
    return a.result == b.result && a.refusal == b.refusal;
}

inline void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << outcome.refusal << " (0x" << std::hex << static_cast<unsigned>(outcome.result)
         << std::dec << ")";
}

// The outcome of a call the check `id` refused (for Refusal::None: that no
// check refused, and the call returned D3D_OK).
inline Outcome Refused(Refusal id) {
    return {RefusalResult(id), id};
}

// The outcome of a call that no check refused, with its result (D3D_OK, or
// an answer such as a Check* query's D3DERR_NOTAVAILABLE).
inline Outcome NotRefused(HRESULT result = D3D_OK) {
    return {result, Refusal::None};
}

} // namespace rd::d3d9::test

// Runs the call with the last refusal cleared first; a braced list evaluates
// in order, so the refusal is read after the call.
#define RD_OUTCOME(call)                                                                           \
    (::rd::d3d9::ClearLastRefusal(), ::rd::d3d9::test::Outcome{(call), ::rd::d3d9::LastRefusal()})

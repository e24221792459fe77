// Refusals: the checks of the Direct3D 9 and D3DX layers that turn a call
// down, each by name (refusal_list.inc). A refusing call returns
// `Refuse(Refusal::Id)`, which gives the check's platform code (mostly
// D3DERR_INVALIDCALL), remembers the id as this thread's last refusal, and,
// with RD_LOG_LEVEL=debug in the environment, writes the id and its reason to
// standard error. Tests assert on the id, so a case passes only when the
// check it is about fired. Not part of the platform's interface.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "platform/d3d9/d3d9_types.h"

namespace rd::d3d9 {

enum class Refusal : std::uint16_t {
    None, // the call was not refused
#define RD_REFUSAL(id, result, reason) id,
#include "platform/d3d9/refusal_list.inc"
};

// The refusal's result (D3D_OK for Refusal::None), recorded as this thread's
// last refusal and logged at debug level.
[[gnu::cold]] HRESULT Refuse(Refusal id);

// What Refuse(id) returns, without recording or logging.
HRESULT RefusalResult(Refusal id);
const char* RefusalName(Refusal id);   // "NullPointer"; "None"
const char* RefusalReason(Refusal id); // the one-line reason; "" for None

// This thread's last refusal since ClearLastRefusal (Refusal::None if none).
Refusal LastRefusal();
void ClearLastRefusal();

// Prints the name, for test messages.
std::ostream& operator<<(std::ostream& out, Refusal id);

} // namespace rd::d3d9

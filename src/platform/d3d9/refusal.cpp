// The refusal list as tables, the last refusal and the debug log.
#include "platform/d3d9/refusal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace rd::d3d9 {
namespace {

struct RefusalEntry {
    const char* name;
    HRESULT result;
    const char* reason;
};

constexpr RefusalEntry kRefusals[] = {
    {"None", D3D_OK, ""},
#define RD_REFUSAL(id, result, reason) {#id, result, reason},
#include "platform/d3d9/refusal_list.inc"
};

thread_local Refusal lastRefusal = Refusal::None;

const RefusalEntry& EntryOf(Refusal id) {
    const auto index = static_cast<std::size_t>(id);
    return index < std::size(kRefusals) ? kRefusals[index] : kRefusals[0];
}

// Asked at every refusal, not once: refusals are rare, and a test or a
// debugger may turn the log on while the program runs.
bool DebugLogOn() {
    const char* level = std::getenv("RD_LOG_LEVEL");
    return level && std::strcmp(level, "debug") == 0;
}

} // namespace

HRESULT Refuse(Refusal id) {
    lastRefusal = id;
    const RefusalEntry& entry = EntryOf(id);
    if (DebugLogOn()) {
        std::fprintf(stderr, "d3d9: refused (%s): %s\n", entry.name, entry.reason);
        std::fflush(stderr);
    }
    return entry.result;
}

HRESULT RefusalResult(Refusal id) {
    return EntryOf(id).result;
}

const char* RefusalName(Refusal id) {
    return EntryOf(id).name;
}

const char* RefusalReason(Refusal id) {
    return EntryOf(id).reason;
}

Refusal LastRefusal() {
    return lastRefusal;
}

void ClearLastRefusal() {
    lastRefusal = Refusal::None;
}

std::ostream& operator<<(std::ostream& out, Refusal id) {
    return out << RefusalName(id);
}

} // namespace rd::d3d9

// The kernel's clocks: the high-resolution counter and the millisecond
// clocks, over CLOCK_MONOTONIC, or over the scripted clock that tests and the
// headless host move by hand (clock_control.h).
#include <cmath>
#include <ctime>

#include "platform/win32/clock_control.h"
#include "platform/win32/win32.h"

namespace {

constexpr std::int64_t RealCountsPerSecond = 1000000000; // nanoseconds

// The counter flag applies to both clocks, while the two scripted fields are read for time only
// when scripted is true.
struct ClockState {
    bool scripted = false;
    bool counterAvailable = true;
    std::int64_t scriptedCounts = 0;
    std::int64_t scriptedCountsPerSecond = rd::win32::ScriptedCountsPerSecond;
};

ClockState& State() {
    static ClockState state;
    return state;
}

std::int64_t RealCounts() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * RealCountsPerSecond + now.tv_nsec;
}

// The millisecond clocks are a DWORD count that wraps after 2^32 ms, as on
// the platform.
DWORD Milliseconds() {
    const ClockState& state = State();
    if (state.scripted) {
        // Whole seconds and the remainder apart, so counts times 1000 never
        // overflows.
        auto counts = static_cast<std::uint64_t>(state.scriptedCounts);
        auto perSecond = static_cast<std::uint64_t>(state.scriptedCountsPerSecond);
        // With 2,500,000 counts at 1,000,000 per second, this is 2 * 1000 + 500,000 * 1000 /
        // 1,000,000 = 2500 ms.
        return static_cast<DWORD>(counts / perSecond * 1000u +
                                  counts % perSecond * 1000u / perSecond);
    }
    // The cast keeps the low 32 bits, which gives the wrap after about 49.7 days.
    return static_cast<DWORD>(static_cast<std::uint64_t>(RealCounts()) / 1000000u);
}

} // namespace

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    const ClockState& state = State();
    if (frequency == nullptr) {
        return FALSE;
    }
    // The output is zeroed as well, so a caller that ignores the result still reads a defined
    // value.
    if (!state.counterAvailable) {
        frequency->QuadPart = 0;
        return FALSE;
    }
    // The same flag picks the clock in QueryPerformanceCounter, so a frequency kept from before a
    // clock switch may not fit later counts.
    frequency->QuadPart = state.scripted ? state.scriptedCountsPerSecond : RealCountsPerSecond;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    const ClockState& state = State();
    if (count == nullptr) {
        return FALSE;
    }
    if (!state.counterAvailable) {
        count->QuadPart = 0;
        return FALSE;
    }
    count->QuadPart = state.scripted ? state.scriptedCounts : RealCounts();
    return TRUE;
}

DWORD timeGetTime() {
    return Milliseconds();
}

DWORD GetTickCount() {
    return Milliseconds();
}

namespace rd::win32 {

void UseScriptedClock(double startSeconds, std::int64_t countsPerSecond) {
    ClockState& state = State();
    state.scripted = true;
    state.counterAvailable = true;
    // A rate of zero or less falls back to the default, since Milliseconds divides by it. It is
    // set before the counts, which are computed from it.
    state.scriptedCountsPerSecond = countsPerSecond > 0 ? countsPerSecond : ScriptedCountsPerSecond;
    state.scriptedCounts =
        std::llround(startSeconds * static_cast<double>(state.scriptedCountsPerSecond));
}

// Each step is rounded to whole counts on its own: at 1000 counts per second, sixty steps of 1/60
// s add 17 each, 1020 in all.
void AdvanceScriptedClock(double seconds) {
    ClockState& state = State();
    state.scriptedCounts +=
        std::llround(seconds * static_cast<double>(state.scriptedCountsPerSecond));
}

std::int64_t ScriptedClockCounts() {
    return State().scriptedCounts;
}

void SetScriptedClockCounts(std::int64_t counts) {
    State().scriptedCounts = counts;
}

// Only the two QueryPerformance functions heed this. UseScriptedClock and UseRealClock both set it
// back to true, so call it after them.
void SetPerformanceCounterAvailable(bool available) {
    State().counterAvailable = available;
}

void UseRealClock() {
    ClockState& state = State();
    state.scripted = false;
    state.counterAvailable = true;
}

bool UsingScriptedClock() {
    return State().scripted;
}

} // namespace rd::win32

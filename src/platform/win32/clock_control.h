// The clocks behind QueryPerformanceCounter, timeGetTime and GetTickCount,
// and a scripted stand-in for them. The real clocks read CLOCK_MONOTONIC (the
// counter in nanoseconds, 10^9 counts per second). Tests and the headless
// host switch to the scripted clock, which moves only when told to, so every
// reading is known exactly.
#pragma once

#include <cstdint>

namespace rd::win32 {

// The scripted clock's counter frequency (counts per second).
constexpr std::int64_t ScriptedCountsPerSecond = 1000000;

// Switches the clocks to the scripted one, starting at startSeconds (rounded
// to whole counts; the millisecond clock reads the same moment in whole
// milliseconds, truncated). The counter is available again, with the given
// frequency.
void UseScriptedClock(double startSeconds, std::int64_t countsPerSecond = ScriptedCountsPerSecond);
// Moves the scripted clock on by seconds (rounded to whole counts).
void AdvanceScriptedClock(double seconds);
// The scripted counter's present count.
std::int64_t ScriptedClockCounts();
// Sets the scripted clock's counter to an exact count.
void SetScriptedClockCounts(std::int64_t counts);
// While set, QueryPerformanceFrequency reports failure (and a zero
// frequency), as on a machine without the counter.
void SetPerformanceCounterAvailable(bool available);
// Back to the real clocks, with the counter available.
void UseRealClock();
bool UsingScriptedClock();

} // namespace rd::win32

// FrameTimer: the one clock of the process, a single free function with
// process-wide state operated by a command. It is reset, started, stopped
// and advanced in steps, and answers the live clock's absolute time, the run
// time (seconds since reset with every stopped interval left out) and the
// frame delta (seconds since the previous frame-delta query).
//
// The source is chosen on the first call of the process: the high-resolution
// counter when QueryPerformanceFrequency succeeds, else the millisecond
// clock (timeGetTime). Arithmetic is double precision; the result is rounded
// to float only when handed back. The process starts stopped with no held
// reading, so readings come from the live clock until the first stop.
// Not safe for concurrent use: every caller runs on the window's thread.
#pragma once

#include <cstdint>

enum FrameTimerCommand : std::int32_t {
    ResetTimer = 0,        // run time and frame delta count from now; running
    StartTimer = 1,        // leaves out the stopped interval; running
    StopTimer = 2,         // freezes run time and frame delta
    AdvanceTimer = 3,      // moves a stopped timer on by 0.1 s
    QueryAbsoluteTime = 4, // seconds of the live clock
    QueryRunTime = 5,      // seconds since reset, stopped intervals excluded
    QueryFrameDelta = 6,   // seconds since the previous frame-delta query
};

// 0.0 for the four actions, the time for the queries, -1.0 for any other
// command value.
float FrameTimer(FrameTimerCommand command);

namespace rd {
// How many times StartTimer has set a stopped timer running again (a pause
// ended): what measures time over frames starts its interval anew then.
std::uint64_t FrameTimerRestarts();
// Forgets the chosen source and every reading, as at process start, so that
// a test can run the first-call choice again (with the scripted clock).
void ResetFrameTimerForTesting();
} // namespace rd

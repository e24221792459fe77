#include "util/frame_timer.h"

#include "platform/win32/win32.h"

namespace {

// The three readings of one source. Only the chosen source's set is used; a
// zero stop reading means none is held.
template <typename Reading> struct Readings {
    Reading stop{};
    Reading lastDelta{};
    Reading base{};
};

struct TimerState {
    bool sourceChosen = false;
    bool usesPerformanceCounter = false;
    LONGLONG countsPerSecond = 0;
    bool stopped = true;
    std::uint64_t restarts = 0; // StartTimer calls that ended a stopped interval
    Readings<LONGLONG> counter; // counts of QueryPerformanceCounter
    Readings<double> clock;     // seconds of timeGetTime
};

TimerState state;

// The two sources differ only in how a reading is taken, how a difference
// becomes seconds and how long one AdvanceTimer step is.
struct CounterSource {
    using Reading = LONGLONG;
    static Readings<LONGLONG>& Of(TimerState& s) { return s.counter; }
    static LONGLONG Live() {
        LARGE_INTEGER count{};
        QueryPerformanceCounter(&count);
        return count.QuadPart;
    }
    static double Seconds(LONGLONG counts) {
        return static_cast<double>(counts) / static_cast<double>(state.countsPerSecond);
    }
    static LONGLONG Step() { return state.countsPerSecond / 10; }
};

struct ClockSource {
    using Reading = double;
    static Readings<double>& Of(TimerState& s) { return s.clock; }
    static double Live() {
        // Through an unsigned 64-bit value, so 2^31 ms and more stay positive.
        return static_cast<double>(static_cast<ULONGLONG>(timeGetTime())) * 0.001;
    }
    static double Seconds(double seconds) { return seconds; }
    // The step is the float 0.1 widened, 0.10000000149011612 s.
    static double Step() { return static_cast<double>(0.1f); }
};

template <typename Source> double Run(FrameTimerCommand command) {
    using Reading = typename Source::Reading;
    Readings<Reading>& r = Source::Of(state);

    const bool holdsStop = r.stop != Reading{};
    const Reading reading = holdsStop && command != StartTimer && command != QueryAbsoluteTime
                                ? r.stop
                                : Source::Live();

    switch (command) {
    case ResetTimer:
        r.base = reading;
        r.lastDelta = reading;
        r.stop = Reading{};
        state.stopped = false;
        return 0.0;
    case StartTimer:
        if (state.stopped) {
            r.base += reading - r.stop; // the frozen interval leaves the run time
            ++state.restarts;
        }
        r.stop = Reading{};
        r.lastDelta = reading;
        state.stopped = false;
        return 0.0;
    case StopTimer:
        if (!state.stopped) {
            r.stop = reading;
            r.lastDelta = reading;
            state.stopped = true;
        }
        return 0.0;
    case AdvanceTimer:
        // Only a stopped timer moves in steps; on a running one there is no
        // held reading to move, and a step would leave the queries reading a
        // stale moment until the next start.
        if (state.stopped) {
            r.stop += Source::Step();
        }
        return 0.0;
    case QueryAbsoluteTime:
        return Source::Seconds(reading);
    case QueryRunTime:
        return Source::Seconds(reading - r.base);
    case QueryFrameDelta: {
        double delta = Source::Seconds(reading - r.lastDelta);
        r.lastDelta = reading;
        return delta;
    }
    }
    return -1.0;
}

} // namespace

float FrameTimer(FrameTimerCommand command) {
    if (!state.sourceChosen) {
        state.sourceChosen = true;
        LARGE_INTEGER frequency{};
        if (QueryPerformanceFrequency(&frequency) != FALSE) {
            state.usesPerformanceCounter = true;
            state.countsPerSecond = frequency.QuadPart;
        }
    }
    if (command < ResetTimer || command > QueryFrameDelta) {
        return -1.0f;
    }
    double result =
        state.usesPerformanceCounter ? Run<CounterSource>(command) : Run<ClockSource>(command);
    return static_cast<float>(result);
}

namespace rd {

std::uint64_t FrameTimerRestarts() {
    return state.restarts;
}

void ResetFrameTimerForTesting() {
    state = TimerState{};
}

} // namespace rd

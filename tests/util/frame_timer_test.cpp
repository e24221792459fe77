#include "util/frame_timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/win32/clock_control.h"

namespace {

using rd::win32::ScriptedCountsPerSecond;

// Every case runs on both sources: the high-resolution counter and, with the
// counter unavailable on the first call, the millisecond clock. The expected
// values are computed with the timer's own arithmetic from the scripted
// clock's readings, so every comparison is exact.
class FrameTimerTest : public ::testing::TestWithParam<bool> {
protected:
    static constexpr double Start = 1000.0;

    void SetUp() override {
        rd::ResetFrameTimerForTesting();
        rd::win32::UseScriptedClock(Start);
        rd::win32::SetPerformanceCounterAvailable(UsesCounter());
        now = Start;
    }
    void TearDown() override {
        rd::win32::UseRealClock();
        rd::ResetFrameTimerForTesting();
    }

    bool UsesCounter() const { return GetParam(); }

    void Advance(double seconds) {
        rd::win32::AdvanceScriptedClock(seconds);
        now += seconds;
    }

    // The seconds from one moment of the scripted clock to another, as the
    // timer computes them in the form under test.
    float Span(double from, double to) const {
        if (UsesCounter()) {
            const std::int64_t a = std::llround(from * ScriptedCountsPerSecond);
            const std::int64_t b = std::llround(to * ScriptedCountsPerSecond);
            return static_cast<float>(static_cast<double>(b - a) /
                                      static_cast<double>(ScriptedCountsPerSecond));
        }
        return static_cast<float>(Seconds(to) - Seconds(from));
    }
    static double Seconds(double moment) {
        const auto ms = static_cast<std::uint64_t>(std::llround(moment * 1000.0));
        return static_cast<double>(ms) * 0.001;
    }
    // One AdvanceTimer step in the form under test.
    double Step() const { return UsesCounter() ? 0.1 : static_cast<double>(0.1f); }

    double now = 0.0;
};

TEST_P(FrameTimerTest, NeverStartedTimerCountsFromTheClocksOrigin) {
    EXPECT_EQ(FrameTimer(QueryRunTime), Span(0.0, now));
    EXPECT_EQ(FrameTimer(QueryFrameDelta), Span(0.0, now));
    EXPECT_EQ(FrameTimer(QueryAbsoluteTime), Span(0.0, now));
}

TEST_P(FrameTimerTest, RunTimeCountsFromTheFirstStart) {
    FrameTimer(StartTimer);
    const double started = now;
    Advance(2.5);
    EXPECT_EQ(FrameTimer(QueryRunTime), Span(started, now));
    EXPECT_EQ(FrameTimer(QueryRunTime), Span(started, now)); // a query changes nothing
    EXPECT_EQ(FrameTimer(QueryAbsoluteTime), Span(0.0, now));
}

TEST_P(FrameTimerTest, FrameDeltaMeasuresFromThePreviousQuery) {
    FrameTimer(StartTimer);
    Advance(0.25);
    EXPECT_EQ(FrameTimer(QueryFrameDelta), Span(now - 0.25, now));
    Advance(0.5);
    EXPECT_EQ(FrameTimer(QueryFrameDelta), Span(now - 0.5, now));
    EXPECT_EQ(FrameTimer(QueryFrameDelta), 0.0f);
}

TEST_P(FrameTimerTest, StoppedIntervalIsLeftOutOfTheRunTime) {
    FrameTimer(StartTimer);
    const double started = now;
    Advance(2.0);
    FrameTimer(StopTimer);
    const double stopped = now;
    Advance(3.0);
    // Frozen while stopped; both frame deltas are exactly zero.
    EXPECT_EQ(FrameTimer(QueryRunTime), Span(started, stopped));
    EXPECT_EQ(FrameTimer(QueryFrameDelta), 0.0f);
    EXPECT_EQ(FrameTimer(QueryFrameDelta), 0.0f);
    // The absolute time is always the live clock.
    EXPECT_EQ(FrameTimer(QueryAbsoluteTime), Span(0.0, now));

    FrameTimer(StartTimer);
    const double restarted = now;
    Advance(0.5);
    // The run time goes on from where it froze (the base moved on by the
    // stopped interval), and the first frame delta measures from the start.
    if (UsesCounter()) {
        EXPECT_EQ(FrameTimer(QueryRunTime), Span(started + (restarted - stopped), now));
    } else {
        const double base = Seconds(started) + (Seconds(restarted) - Seconds(stopped));
        EXPECT_EQ(FrameTimer(QueryRunTime), static_cast<float>(Seconds(now) - base));
    }
    EXPECT_EQ(FrameTimer(QueryFrameDelta), Span(restarted, now));
}

TEST_P(FrameTimerTest, AdvanceStepsAStoppedTimer) {
    FrameTimer(StartTimer);
    Advance(1.0);
    FrameTimer(StopTimer);
    const float frozen = FrameTimer(QueryRunTime);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FrameTimer(AdvanceTimer), 0.0f);
    }
    Advance(7.0); // the live clock plays no part while a reading is held
    double threeSteps = 0.0;
    if (UsesCounter()) {
        const std::int64_t step = ScriptedCountsPerSecond / 10;
        threeSteps = static_cast<double>(3 * step) / static_cast<double>(ScriptedCountsPerSecond);
    } else {
        // Added one at a time to the held reading, in double precision.
        const double held = Seconds(now - 7.0);
        threeSteps = ((held + Step()) + Step()) + Step() - held;
    }
    EXPECT_EQ(FrameTimer(QueryFrameDelta), static_cast<float>(threeSteps));
    EXPECT_GT(FrameTimer(QueryRunTime), frozen);
    EXPECT_EQ(FrameTimer(QueryFrameDelta), 0.0f);
}

TEST_P(FrameTimerTest, AdvanceOnARunningTimerIsIgnored) {
    FrameTimer(StartTimer);
    const double started = now;
    Advance(1.0);
    FrameTimer(AdvanceTimer);
    Advance(1.0);
    EXPECT_EQ(FrameTimer(QueryRunTime), Span(started, now));
}

TEST_P(FrameTimerTest, ResetOnAStoppedTimerCountsFromTheStopMoment) {
    FrameTimer(StartTimer);
    Advance(5.0);
    FrameTimer(StopTimer);
    const double stopped = now;
    Advance(2.0);
    FrameTimer(ResetTimer);
    // Running again: the run time is the live clock minus the stop reading.
    EXPECT_EQ(FrameTimer(QueryRunTime), Span(stopped, now));
    EXPECT_EQ(FrameTimer(QueryFrameDelta), Span(stopped, now));
    Advance(1.0);
    EXPECT_EQ(FrameTimer(QueryRunTime), Span(stopped, now));
}

TEST_P(FrameTimerTest, RepeatedStartReanchorsOnlyTheFrameDelta) {
    FrameTimer(StartTimer);
    const double started = now;
    Advance(1.0);
    FrameTimer(StartTimer);
    Advance(0.25);
    EXPECT_EQ(FrameTimer(QueryFrameDelta), Span(now - 0.25, now));
    EXPECT_EQ(FrameTimer(QueryRunTime), Span(started, now));

    FrameTimer(StopTimer);
    const double stopped = now;
    Advance(1.0);
    FrameTimer(StopTimer); // already stopped: the first stop's reading stays
    EXPECT_EQ(FrameTimer(QueryRunTime), Span(started, stopped));
}

TEST_P(FrameTimerTest, StartThenStopKeepsTheFrozenRunTime) {
    // What the shell does after a device reset while paused.
    FrameTimer(StartTimer);
    Advance(4.0);
    FrameTimer(StopTimer);
    const float frozen = FrameTimer(QueryRunTime);
    Advance(10.0);
    FrameTimer(StartTimer);
    FrameTimer(StopTimer);
    EXPECT_EQ(FrameTimer(QueryRunTime), frozen);
    EXPECT_EQ(FrameTimer(QueryFrameDelta), 0.0f);
    Advance(3.0);
    EXPECT_EQ(FrameTimer(QueryRunTime), frozen);
}

TEST_P(FrameTimerTest, UnknownCommandsReturnMinusOneAndChangeNothing) {
    FrameTimer(StartTimer);
    const double started = now;
    Advance(1.0);
    for (int command : {7, -1, 1000}) {
        EXPECT_EQ(FrameTimer(static_cast<FrameTimerCommand>(command)), -1.0f);
    }
    EXPECT_EQ(FrameTimer(QueryRunTime), Span(started, now));
    EXPECT_EQ(FrameTimer(QueryFrameDelta), Span(started, now));
}

INSTANTIATE_TEST_SUITE_P(BothSources, FrameTimerTest, ::testing::Values(true, false),
                         [](const auto& param) {
                             return param.param ? "PerformanceCounter" : "MillisecondClock";
                         });

TEST(FrameTimerSource, IsChosenOnceByTheFirstCall) {
    rd::ResetFrameTimerForTesting();
    rd::win32::UseScriptedClock(10.0005); // 10 000 ms on the millisecond clock
    rd::win32::SetPerformanceCounterAvailable(false);
    FrameTimer(QueryAbsoluteTime);
    // The counter turns up later, but the millisecond clock stays.
    rd::win32::SetPerformanceCounterAvailable(true);
    EXPECT_EQ(FrameTimer(QueryAbsoluteTime), static_cast<float>(10000.0 * 0.001));

    // And the other way round: a counter chosen first stays chosen.
    rd::ResetFrameTimerForTesting();
    EXPECT_EQ(FrameTimer(QueryAbsoluteTime), static_cast<float>(10000500.0 / 1000000.0));
    rd::win32::UseRealClock();
    rd::ResetFrameTimerForTesting();
}

TEST(FrameTimerSource, CounterStepIsTruncatedToWholeCounts) {
    rd::ResetFrameTimerForTesting();
    rd::win32::UseScriptedClock(10.0, 1000003); // a tenth is 100000.3 counts
    FrameTimer(StartTimer);
    FrameTimer(StopTimer);
    for (int i = 0; i < 3; ++i) {
        FrameTimer(AdvanceTimer);
    }
    EXPECT_EQ(FrameTimer(QueryFrameDelta), static_cast<float>(300000.0 / 1000003.0));
    rd::win32::UseRealClock();
    rd::ResetFrameTimerForTesting();
}

TEST(FrameTimerSource, MillisecondReadingsAbove2To31StayPositive) {
    rd::ResetFrameTimerForTesting();
    rd::win32::UseScriptedClock(3000000.5); // 3 000 000 500 ms
    rd::win32::SetPerformanceCounterAvailable(false);
    EXPECT_EQ(FrameTimer(QueryAbsoluteTime),
              static_cast<float>(static_cast<double>(3000000500ull) * 0.001));
    rd::win32::UseRealClock();
    rd::ResetFrameTimerForTesting();
}

TEST(FrameTimerSource, RealClockMovesForward) {
    rd::ResetFrameTimerForTesting();
    rd::win32::UseRealClock();
    FrameTimer(StartTimer);
    const float first = FrameTimer(QueryAbsoluteTime);
    EXPECT_GT(first, 0.0f);
    EXPECT_GE(FrameTimer(QueryRunTime), 0.0f);
    EXPECT_GE(FrameTimer(QueryAbsoluteTime), first);
    rd::ResetFrameTimerForTesting();
}

} // namespace

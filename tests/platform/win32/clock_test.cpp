/*
 * Checks the performance counter and the millisecond clocks in two modes: a scripted clock that
 * stands still until a test moves it, and the real one. The tests steer time through the rd::win32
 * functions and read it back through the Win32 calls, so both kinds of clock must follow the same
 * scripted time. The chosen mode outlasts the call that set it, so the fixture puts the real clock
 * back after each test.
 */
#include <gtest/gtest.h>

#include "platform/win32/clock_control.h"
#include "platform/win32/win32.h"

namespace {

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { rd::win32::UseRealClock(); }
};

TEST_F(ClockTest, ScriptedClockMovesOnlyWhenTold) {
    rd::win32::UseScriptedClock(12.5);
    LARGE_INTEGER frequency{};
    LARGE_INTEGER count{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, rd::win32::ScriptedCountsPerSecond);
    ASSERT_TRUE(QueryPerformanceCounter(&count));
    EXPECT_EQ(count.QuadPart, 12500000);
    EXPECT_EQ(timeGetTime(), 12500u);
    EXPECT_EQ(GetTickCount(), 12500u);

    // The step is 1999.6 counts and is rounded to 2000, which gives 12502000. Cut off instead, the
    // total would be 12501999 and the milliseconds 12501.
    rd::win32::AdvanceScriptedClock(0.0019996);
    QueryPerformanceCounter(&count);
    EXPECT_EQ(count.QuadPart, 12502000);
    EXPECT_EQ(rd::win32::ScriptedClockCounts(), 12502000);
    EXPECT_EQ(timeGetTime(), 12502u);
    rd::win32::SetScriptedClockCounts(12502999);
    EXPECT_EQ(timeGetTime(), 12502u); // whole milliseconds, truncated
}

TEST_F(ClockTest, MillisecondClockWrapsLikeADword) {
    // 2^32 ms and 5 ms more.
    rd::win32::SetScriptedClockCounts(0);
    rd::win32::UseScriptedClock(4294967.301);
    EXPECT_EQ(timeGetTime(), 5u);
    rd::win32::UseScriptedClock(3000000.0); // above 2^31 ms
    EXPECT_EQ(timeGetTime(), 3000000000u);
}

TEST_F(ClockTest, CounterCanBeAbsent) {
    rd::win32::UseScriptedClock(1.0);
    rd::win32::SetPerformanceCounterAvailable(false);
    LARGE_INTEGER frequency{};
    // A nonzero start value proves that the failing call writes 0 instead of leaving the variable
    // alone.
    frequency.QuadPart = 99;
    EXPECT_FALSE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 0);
    EXPECT_EQ(timeGetTime(), 1000u); // the millisecond clock stays
    rd::win32::SetPerformanceCounterAvailable(true);
    EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
}

TEST_F(ClockTest, RealClocksAreMonotonic) {
    rd::win32::UseRealClock();
    EXPECT_FALSE(rd::win32::UsingScriptedClock());
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 1000000000);
    LARGE_INTEGER first{};
    LARGE_INTEGER second{};
    QueryPerformanceCounter(&first);
    const DWORD ms = timeGetTime();
    QueryPerformanceCounter(&second);
    EXPECT_GT(first.QuadPart, 0);
    EXPECT_GE(second.QuadPart, first.QuadPart);
    EXPECT_GE(timeGetTime() - ms, 0u);
}

} // namespace

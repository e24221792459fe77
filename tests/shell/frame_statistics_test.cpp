/*
 * Checks the frame rate and the line of text that RefreshFrameStatistics keeps. FrameAt sets the
 * scripted clock and makes one call, which counts as one frame. Rate and text are recomputed when
 * more than a second has passed since the last recomputation, and keep their old values in
 * between. The statistics, the frame timer and the clock are shared by the whole process, so the
 * fixture sets them up before each test and puts them back after it.
 */
#include "shell/frame_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "platform/win32/clock_control.h"
#include "util/frame_timer.h"

namespace {

// The statistics read the frame timer's absolute time; the scripted clock
// says exactly when each frame is counted.
class FrameStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        rd::ResetFrameStatisticsForTesting();
        rd::ResetFrameTimerForTesting();
        // Starting far from zero makes the first call a recomputation: with none recorded yet,
        // 1000 s have gone by, well over the limit of one second.
        rd::win32::UseScriptedClock(1000.0);
        std::memset(&settings, 0, sizeof settings);
        settings.isWindowed = true;
        settings.windowedChoice.displayMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
        settings.windowedChoice.depthStencilFormat = D3DFMT_D24S8;
        settings.windowedChoice.multisampleType = D3DMULTISAMPLE_NONE;
        backBuffer.Format = D3DFMT_X8R8G8B8;
        backBuffer.Width = 512;
        backBuffer.Height = 512;
        // Together with the -1 in fps, this marker would show a first call that writes nothing.
        std::strcpy(frameStats, "untouched");
    }
    void TearDown() override {
        rd::win32::UseRealClock();
        rd::ResetFrameTimerForTesting();
        rd::ResetFrameStatisticsForTesting();
    }

    void FrameAt(double seconds) {
        // The clock holds whole counts. Rounding takes the nearest one, where cutting off could
        // put a time such as 1000 + 1/59 one count early.
        rd::win32::SetScriptedClockCounts(
            std::llround(seconds * rd::win32::ScriptedCountsPerSecond));
        RefreshFrameStatistics(&fps, frameStats, backBuffer, settings, usesDepthBuffer);
    }

    DisplaySettings settings;
    D3DSURFACE_DESC backBuffer{};
    bool usesDepthBuffer = true;
    float fps = -1.0f;
    char frameStats[FrameStatsLength];
};

TEST_F(FrameStatisticsTest, FirstFrameAlreadyHasATextThenTheRealRateFollows) {
    // The first recomputation covers the whole time since the clock's origin.
    FrameAt(1000.0);
    // One frame in 1000 s is a rate of 0.001, which two decimals show as 0.00.
    EXPECT_EQ(fps, 1.0f / 1000.0f);
    EXPECT_STREQ(frameStats, "0.00 fps (512x512), X8R8G8B8 (D24S8)");

    // 59 more frames, the last of them exactly one second later: not yet.
    for (int frame = 1; frame < 60; ++frame) {
        // Frame 59 lands on 1001.0, so this pins the limit as one to be exceeded and not merely
        // reached.
        FrameAt(1000.0 + frame / 59.0);
    }
    EXPECT_STREQ(frameStats, "0.00 fps (512x512), X8R8G8B8 (D24S8)");
    EXPECT_EQ(fps, 1.0f / 1000.0f);

    // The 60th frame, a millisecond over the second.
    FrameAt(1001.001);
    // The comparison below is exact, so the interval must go through the same rounding. As a
    // float, 1001.001 becomes 1001.0009765625; the interval is then 1.0009765625, and 60 divided
    // by it gives 59.94.
    const float interval = static_cast<float>(1001.001) - 1000.0f;
    EXPECT_EQ(fps, 60.0f / interval);
    EXPECT_STREQ(frameStats, "59.94 fps (512x512), X8R8G8B8 (D24S8)");
}

TEST_F(FrameStatisticsTest, TextLagsUntilTheNextRecomputation) {
    FrameAt(1000.0);
    backBuffer.Width = 800;
    backBuffer.Height = 600;
    // Half a second is too short for a recomputation, so the old size stays in the text. By 1001.5
    // two frames have taken 1.5 s, which makes 1.33.
    FrameAt(1000.5);
    EXPECT_STREQ(frameStats, "0.00 fps (512x512), X8R8G8B8 (D24S8)");
    FrameAt(1001.5);
    EXPECT_STREQ(frameStats, "1.33 fps (800x600), X8R8G8B8 (D24S8)");
}

TEST_F(FrameStatisticsTest, APauseStartsTheIntervalAgain) {
    // 60 frames a second, then the timer stops for 5 s (a pause) and starts
    // again: the paused time is no time the frames took.
    FrameTimer(StartTimer);
    FrameAt(1000.0);
    // Frame 60 falls on exactly one second, so it takes frame 61 to recompute: 61 frames in 61/60
    // s.
    for (int frame = 1; frame <= 61; ++frame)
        FrameAt(1000.0 + frame / 60.0);
    EXPECT_STREQ(frameStats, "60.00 fps (512x512), X8R8G8B8 (D24S8)");
    FrameTimer(StopTimer);
    rd::win32::SetScriptedClockCounts(std::llround(1006.0 * rd::win32::ScriptedCountsPerSecond));
    FrameTimer(StartTimer);
    // The frames after the pause: the text keeps the rate from before until
    // a second after the restart, then counts only those frames.
    for (int frame = 0; frame <= 60; ++frame) {
        // If the pause counted, the frame at 1006.0 would come 4.98 s after the last recomputation
        // and change the text to 0.20 fps at once.
        FrameAt(1006.0 + frame / 60.0);
        EXPECT_STREQ(frameStats, "60.00 fps (512x512), X8R8G8B8 (D24S8)") << "frame " << frame;
    }
    FrameAt(1006.0 + 61 / 60.0);
    // The frame at 1006.0 opens the interval and is not counted in it. Counting it would make 62
    // frames in 61/60 s, about 60.98, outside the tolerance. The tolerance is there for the
    // rounding of times near 1007 to float.
    EXPECT_NEAR(fps, 61.0f / (61.0f / 60.0f), 0.05f);
    EXPECT_STREQ(frameStats, "60.00 fps (512x512), X8R8G8B8 (D24S8)");
}

struct TextCase {
    const char* name;
    D3DFORMAT backBufferFormat;
    D3DFORMAT displayFormat;
    bool usesDepthBuffer;
    D3DFORMAT depthFormat;
    // An int, so that a case can hold 17, one beyond the enumeration's largest sample count.
    int multisampleType;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
// bytes, so it has to stay in the namespace of TextCase.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameStatisticsTextTest : public FrameStatisticsTest,
                                public ::testing::WithParamInterface<TextCase> {};

TEST_P(FrameStatisticsTextTest, ComposesTheFormatDepthAndMultisampleParts) {
    const TextCase& c = GetParam();
    backBuffer.Format = c.backBufferFormat;
    settings.windowedChoice.displayMode.Format = c.displayFormat;
    usesDepthBuffer = c.usesDepthBuffer;
    settings.windowedChoice.depthStencilFormat = c.depthFormat;
    settings.windowedChoice.multisampleType = static_cast<D3DMULTISAMPLE_TYPE>(c.multisampleType);
    FrameAt(1000.0);
    EXPECT_STREQ(frameStats, c.expected);
}

constexpr D3DFORMAT X8 = D3DFMT_X8R8G8B8;

// Equal formats are named once, different ones as back buffer and adapter. The depth part follows
// usesDepthBuffer, so the D24S8 of NoDepthBuffer does not appear. Multisample type 1 is the
// nonmaskable one, 4 and 16 are shown as sample counts, and 0 and 17 add nothing. The case names
// become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Texts, FrameStatisticsTextTest,
    ::testing::Values(TextCase{"BackBufferAndAdapterDiffer", D3DFMT_A8R8G8B8, X8, true, D3DFMT_D16,
                               0, "0.00 fps (512x512), backbuf A8R8G8B8, adapter X8R8G8B8 (D16)"},
                      TextCase{"NoDepthBuffer", X8, X8, false, D3DFMT_D24S8, 0,
                               "0.00 fps (512x512), X8R8G8B8"},
                      TextCase{"Nonmaskable", X8, X8, false, D3DFMT_D24S8, 1,
                               "0.00 fps (512x512), X8R8G8B8 (Nonmaskable Multisample)"},
                      TextCase{"FourSamples", X8, X8, true, D3DFMT_D24X8, 4,
                               "0.00 fps (512x512), X8R8G8B8 (D24X8) (4x Multisample)"},
                      TextCase{"SixteenSamples", X8, X8, false, D3DFMT_D24S8, 16,
                               "0.00 fps (512x512), X8R8G8B8 (16x Multisample)"},
                      TextCase{"UnknownMultisampleType", X8, X8, false, D3DFMT_D24S8, 17,
                               "0.00 fps (512x512), X8R8G8B8"},
                      TextCase{"UnknownFormat", static_cast<D3DFORMAT>(82),
                               static_cast<D3DFORMAT>(82), true, static_cast<D3DFORMAT>(83), 0,
                               "0.00 fps (512x512), Unknown format (Unknown format)"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FrameStatisticsTest, LongTextIsCutTo89Characters) {
    backBuffer.Width = 4294967295u;
    backBuffer.Height = 4294967295u;
    backBuffer.Format = D3DFMT_A32B32G32R32F;
    settings.windowedChoice.displayMode.Format = D3DFMT_A16B16G16R16F;
    settings.windowedChoice.depthStencilFormat = D3DFMT_D16_LOCKABLE;
    settings.windowedChoice.multisampleType = D3DMULTISAMPLE_NONMASKABLE;
    // This leaves no zero byte in the buffer, so the end of the string has to come from the call
    // itself.
    std::memset(frameStats, 'z', sizeof frameStats);
    FrameAt(1000.0);
    const std::string full = "0.00 fps (4294967295x4294967295), backbuf A32B32G32R32F, adapter "
                             "A16B16G16R16F (D16_LOCKABLE) (Nonmaskable Multisample)";
    ASSERT_GT(full.size(), 89u);
    // The cut falls inside the depth format: the text ends in "(D16_LOCKA" and takes 90 bytes with
    // its terminator.
    EXPECT_EQ(std::string(frameStats), full.substr(0, 89));
}

} // namespace

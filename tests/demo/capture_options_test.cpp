/*
 * Checks how capture arguments become CaptureOptions and how a key hold is matched to a frame's
 * time interval. The first test parses twice into the same object, the second feeds argument lists
 * that must each fail with a message, and the third probes both ends of one hold.
 */
#include <gtest/gtest.h>

#include "capture_options.h"
#include "platform/win32/win32.h"

namespace {

using rd::capture::CaptureOptions;
using rd::capture::ParseCaptureOptions;

TEST(CaptureOptions, DefaultsAndEveryOption) {
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(ParseCaptureOptions({"out.png"}, &o, &error)) << error;
    EXPECT_EQ(o.frames, 1);
    EXPECT_DOUBLE_EQ(o.dt, 1.0 / 60.0);
    EXPECT_EQ(o.width, 512);
    EXPECT_EQ(o.height, 512);
    EXPECT_FALSE(o.printOverlay);

    // Each --hold adds an entry, and the entries keep their command line order.
    ASSERT_TRUE(ParseCaptureOptions({"--frames", "30", "--dt", "0.1", "--hold", "Up+Q@0.5-2",
                                     "--hold", "X@1-1.5", "--size", "800x600", "--machine",
                                     "m.json", "--print-overlay", "pic.png"},
                                    &o, &error))
        << error;
    EXPECT_EQ(o.frames, 30);
    EXPECT_DOUBLE_EQ(o.dt, 0.1);
    ASSERT_EQ(o.holds.size(), 2u);
    // A letter's virtual-key code equals its upper-case ASCII code, so 'Q' can stand beside VK_UP.
    EXPECT_EQ(o.holds[0].virtualKeys, (std::vector<int>{VK_UP, 'Q'}));
    EXPECT_DOUBLE_EQ(o.holds[0].start, 0.5);
    EXPECT_DOUBLE_EQ(o.holds[0].end, 2.0);
    EXPECT_EQ(o.holds[1].virtualKeys, (std::vector<int>{'X'}));
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.machinePath, "m.json");
    EXPECT_TRUE(o.printOverlay);
    EXPECT_EQ(o.outPath, "pic.png");
}

TEST(CaptureOptions, RejectsWhatItCannotUse) {
    // The nan row needs its own check: NaN makes every ordered comparison false, so a test like dt
    // <= 0 would let it pass.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--frames", "0", "o.png"},
        {"--frames", "two", "o.png"},
        {"--dt", "-1", "o.png"},
        {"--dt", "nan", "o.png"},
        {"--hold", "Space@0-1", "o.png"},
        {"--hold", "Q@2-1", "o.png"},
        {"--hold", "Q+@0-1", "o.png"},
        {"--hold", "Q", "o.png"},
        {"--size", "512", "o.png"},
        {"--size", "0x512", "o.png"},
        {"--frames"},
        {"--bogus", "o.png"},
        {"a.png", "b.png"},
    };
    for (const auto& args : bad) {
        CaptureOptions o;
        std::string error;
        // The empty list has no args[0] to name in the failure text.
        EXPECT_FALSE(ParseCaptureOptions(args, &o, &error)) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(error.empty());
    }
}

TEST(CaptureOptions, HoldCoversWholeFrameIntervals) {
    rd::capture::KeyHold hold{{'Q'}, 0.5, 1.0};
    // This frame ends just as the hold begins; touching at 0.5 is not enough.
    EXPECT_FALSE(rd::capture::HoldCovers(hold, 0.4, 0.5));
    EXPECT_TRUE(rd::capture::HoldCovers(hold, 0.5, 0.6));
    // Fifty steps of 0.01 do not sum to 1.0 exactly; the last one still counts.
    double t = 0.5;
    for (int i = 0; i < 49; ++i)
        t += 0.01;
    // Here t is about 0.99, so the frame ends at 1.0 give or take rounding.
    EXPECT_TRUE(rd::capture::HoldCovers(hold, t, t + 0.01));
    EXPECT_FALSE(rd::capture::HoldCovers(hold, 1.0, 1.01));
}

} // namespace

// Pausing: menus, move/size loops, minimising, the settings dialog and mode
// switches stop the frame loop and the frame timer; the count nests, so the
// timer is stopped once and started once however deep the pauses go.
#include <gtest/gtest.h>

#include "platform/d3d9/d3d9_testing.h"
#include "platform/win32/clock_control.h"
#include "recording_app.h"
#include "shell_test_support.h"

namespace rd::test {
namespace {

using namespace rd::host::script;
using rd::host::ScriptStep;

using ShellPause = ShellTest;

// The seconds the clock moves on while the shell is paused; none of them may
// reach the run time or the frame delta.
constexpr double PausedSeconds = 5.0;

struct PauseCase {
    const char* name;
    std::vector<ScriptStep> pause;  // ends with the shell paused
    int depth;                      // the pause count then
    std::vector<ScriptStep> resume; // ends with the shell running again
};

TEST_F(ShellPause, PausedTimeIsLeftOutOfRunTimeAndFrameDeltas) {
    const PauseCase cases[] = {
        {"menu", {AfterFrame(3, OpenMenu())}, 1, {Now(CloseMenu())}},
        {"minimised", {AfterFrame(3, Minimize())}, 1, {Now(Restore())}},
        {"menu while minimised",
         {AfterFrame(3, Minimize()), Now(OpenMenu())},
         2,
         {Now(CloseMenu()), Now(Restore())}},
        {"settings dialog",
         {AfterFrame(3, PressKey(VK_F2)), WhenDialogOpens(Call([] {}))},
         1,
         {WhenDialogOpens(Click(IDCANCEL))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        UseMachine("one_adapter.json");
        RecordingApp app;
        UseSteppedClock(app);
        std::vector<ScriptStep> steps;
        steps.insert(steps.end(), c.pause.begin(), c.pause.end());
        // Runs inside the paused loop (GetMessageA or the dialog's loop).
        steps.push_back(Now(Call([&] {
            EXPECT_FALSE(app.active);
            EXPECT_EQ(AppShell::pauseCount, c.depth);
            rd::win32::AdvanceScriptedClock(PausedSeconds);
        })));
        steps.insert(steps.end(), c.resume.begin(), c.resume.end());
        steps.push_back(AfterFrame(6, PressKey(VK_ESCAPE)));
        EXPECT_EQ(RunShell(app, steps), 0);

        EXPECT_EQ(AppShell::pauseCount, 0);
        // Every frame measured exactly one step, and the run time grew by a
        // few steps: the paused seconds are in neither.
        ASSERT_GE(app.elapsedTimes.size(), 5u);
        for (size_t i = 0; i < app.elapsedTimes.size(); ++i) {
            EXPECT_EQ(app.elapsedTimes[i], static_cast<float>(FrameStep)) << "frame " << i;
        }
        EXPECT_LT(app.appTimes.back() - app.appTimes.front(), 1.0f);
        TearDown();
    }
}

TEST_F(ShellPause, AModeSwitchPausesAroundItsReset) {
    UseMachine("one_adapter.json");
    struct ResetWatcher : RecordingApp {
        std::vector<int> countsAtReset;
        HRESULT OnDeviceReset() override {
            countsAtReset.push_back(AppShell::pauseCount);
            return RecordingApp::OnDeviceReset();
        }
    } app;
    UseSteppedClock(app);
    auto steps = Steps({AltKey(rd::host::ScriptTrigger::AfterFrame, 2, VK_RETURN),
                        {AfterFrame(4, PressKey(VK_ESCAPE))}});
    EXPECT_EQ(RunShell(app, steps), 0);
    // Created paused (1); the switch nests inside its command's pause (2).
    EXPECT_EQ(app.countsAtReset, (std::vector<int>{1, 2}));
    for (size_t i = 1; i < app.elapsedTimes.size(); ++i) {
        EXPECT_EQ(app.elapsedTimes[i], static_cast<float>(FrameStep)) << "frame " << i;
    }
}

struct PaintCase {
    const char* name;
    bool fullscreen;
    int redraws;
};

TEST_F(ShellPause, APaintWhilePausedRedrawsTheLastSceneInAWindowOnly) {
    const PaintCase cases[] = {{"windowed", false, 1}, {"fullscreen", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        UseMachine("one_adapter.json");
        RecordingApp app;
        app.startFullscreen = c.fullscreen;
        int redraws = -1;
        int presents = -1;
        int updatesDuringPaint = -1;
        RunShell(app, {AfterFrame(2, OpenMenu()), Now(Call([&] {
                           const int renders = app.renders;
                           const int updates = app.updates;
                           const UINT frames = rd::d3d9::NullRecordOf(app.d3dDevice)->presentCount;
                           SendMessageA(app.window, WM_PAINT, 0, 0);
                           redraws = app.renders - renders;
                           updatesDuringPaint = app.updates - updates;
                           presents = static_cast<int>(
                               rd::d3d9::NullRecordOf(app.d3dDevice)->presentCount - frames);
                       })),
                       Now(CloseMenu()), WhenIdle(PressKey(VK_ESCAPE))});
        EXPECT_EQ(redraws, c.redraws);
        EXPECT_EQ(presents, c.redraws);
        EXPECT_EQ(updatesDuringPaint, 0);
        TearDown();
    }
}

TEST_F(ShellPause, FrozenTimeStillDrawsOneUpdatedFrameAfterAReset) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    UseSteppedClock(app);
    app.frameMoving = false;
    int updatesBefore = -1;
    RunShell(app, {AfterFrame(3, Call([&] { updatesBefore = app.updates; })),
                   Now(ResizeDrag(600, 500)), AfterFrame(6, PressKey(VK_ESCAPE))});
    // Frozen time draws without updating; a reset single-steps one update,
    // with a frame delta of 0.
    EXPECT_EQ(updatesBefore, 0);
    EXPECT_EQ(app.updates, 1);
    ASSERT_EQ(app.elapsedTimes.size(), 1u);
    EXPECT_EQ(app.elapsedTimes[0], 0.0f);
    EXPECT_GE(app.renders, 6);
}

} // namespace
} // namespace rd::test

// What every shell and settings-dialog test needs: a machine from a fixture
// file, the real or a stepped clock, the process-wide
// state of the shell, the reports, the statistics and the timer as at process
// start, and the entry point's steps run on a test's own application object.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/headless/headless.h"
#include "platform/host/host.h"
#include "shell/app_shell.h"

namespace rd::test {

// Seconds the scripted clock moves on with every presented frame; a power of
// two, so run times and frame deltas compare exactly.
constexpr double FrameStep = 1.0 / 64.0;

// Loads RD_TEST_FIXTURES/<name> as the machine Direct3DCreate9 describes,
// drawing with the null renderer. Fails the test when the file does not parse.
void UseMachine(const char* fixtureName);

class RecordingApp;

// The scripted clock in place of the real one, moving on FrameStep with
// every frame app draws and at every resume, and otherwise only when a
// script moves it.
void UseSteppedClock(RecordingApp& app);

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The entry point's steps on app: Create, then Run when Create succeeded.
// The script is installed first; an AfterFrame(n) step and those after it
// wait for app's n-th drawn frame (RecordingApp::piecesAfterFrame). Returns
// the process exit code.
int RunShell(RecordingApp& app, std::vector<rd::host::ScriptStep> steps);

// Alt+key as the user types it (Alt held while the key is pressed), once
// `trigger` (after frame `frame`) is due.
std::vector<rd::host::ScriptStep> AltKey(rd::host::ScriptTrigger trigger, int frame, int vk);
// The action once the shell has drawn its next frame after the steps before
// it: the way to wait until a dialog or a pause is over and the main loop
// runs again (a step that waits for an idle queue would run in the dialog's
// own loop).
rd::host::ScriptStep OnNextFrame(rd::host::ScriptAction action);

// Concatenates script pieces.
std::vector<rd::host::ScriptStep>
Steps(std::initializer_list<std::vector<rd::host::ScriptStep>> parts);

// The dialog that is open now (the active window), and reading its controls.
HWND OpenDialog();
std::vector<std::string> ComboItems(HWND dialog, int id);
std::string ComboSelection(HWND dialog, int id); // "" when nothing is selected
ULONG_PTR ComboSelectionData(HWND dialog, int id);
bool ControlEnabled(HWND dialog, int id);

// The recorded message boxes as (text, caption, type) for comparisons.
struct Box {
    std::string text;
    std::string caption;
    UINT type;
    bool operator==(const Box&) const = default;
};
std::vector<Box> RecordedBoxes();
void PrintTo(const Box& box, std::ostream* os);

} // namespace rd::test

/*
 * Puts the process-wide state of the shell into a known condition around each test, then drives an
 * application object with a script of timed steps. A test picks a machine and optionally a stepped
 * clock after SetUp has run, since SetUp puts the real clock back. RunShell then splits the script
 * at its frame waits, and the dialog helpers read controls through window messages while the steps
 * run. TearDown removes the machine and the scripted clock again.
 */
#include "shell_test_support.h"

#include <ostream>

#include "platform/d3d9/machine_description.h"
#include "platform/win32/clock_control.h"
#include "recording_app.h"
#include "shell/error_report.h"
#include "shell/frame_statistics.h"
#include "util/frame_timer.h"

namespace rd::test {

using namespace rd::host::script;

void UseMachine(const char* fixtureName) {
    const std::string path = std::string(RD_TEST_FIXTURES) + "/" + fixtureName;
    rd::d3d9::MachineDescription machine;
    std::string error;
    // A failed ASSERT_TRUE returns from this function only: no machine is installed, and the
    // calling test body carries on unless it checks for the failure.
    ASSERT_TRUE(rd::d3d9::LoadMachineDescription(path.c_str(), &machine, &error))
        << path << ": " << error;
    // Set after loading, so it overrides whatever renderer the fixture led to.
    machine.renderer = rd::d3d9::RendererKind::Null;
    rd::d3d9::UseMachineDescription(&machine);
}

void ShellTest::SetUp() {
    rd::host::UseHeadlessHost();
    rd::host::ResetHeadless();
    // A run whose creation failed leaves its WM_QUIT (and whatever else it
    // posted) behind; the next run starts on an empty queue.
    MSG leftover;
    // PeekMessageA returns nonzero for WM_QUIT too, unlike GetMessageA, so the loop drains past it
    // until the queue is empty.
    while (PeekMessageA(&leftover, nullptr, 0, 0, PM_REMOVE)) {
    }
    AppShell::pauseCount = 0;
    rd::ResetErrorReportsForTesting();
    rd::ResetFrameStatisticsForTesting();
    rd::win32::UseRealClock();
    rd::ResetFrameTimerForTesting();
}

void UseSteppedClock(RecordingApp& app) {
    rd::win32::UseScriptedClock(100.0);
    // Reset after the clock is switched, as in SetUp, so the timer keeps no state from the
    // previous clock.
    rd::ResetFrameTimerForTesting();
    app.clockStepPerFrame = FrameStep;
}

void ShellTest::TearDown() {
    rd::host::ResetHeadless();
    rd::d3d9::UseMachineDescription(nullptr);
    rd::win32::UseRealClock();
}

int RunShell(RecordingApp& app, std::vector<rd::host::ScriptStep> steps) {
    std::vector<rd::host::ScriptStep> first;
    std::vector<rd::host::ScriptStep>* piece = &first;
    for (auto& step : steps) {
        // Steps A, AfterFrame(1) B, C, AfterFrame(2) D become first = {A} and the pieces {1, {B,
        // C}} and {2, {D}}. B and D change to Now because the piece's frame number already carries
        // the wait.
        if (step.trigger == rd::host::ScriptTrigger::AfterFrame) {
            app.piecesAfterFrame.push_back({step.frame, {}});
            // Taken anew after each push_back, which may move the pieces and leave the old pointer
            // dangling.
            piece = &app.piecesAfterFrame.back().second;
            step.trigger = rd::host::ScriptTrigger::Now;
        }
        piece->push_back(std::move(step));
    }
    rd::host::RunScript(std::move(first));
    if (FAILED(app.Create(GetModuleHandleA(nullptr)))) {
        return 0;
    }
    return app.Run();
}

std::vector<rd::host::ScriptStep> AltKey(rd::host::ScriptTrigger trigger, int frame, int vk) {
    return {{trigger, frame, PressChord(VK_MENU, vk)}};
}

rd::host::ScriptStep OnNextFrame(rd::host::ScriptAction action) {
    return AfterFrame(1, std::move(action));
}

std::vector<rd::host::ScriptStep>
Steps(std::initializer_list<std::vector<rd::host::ScriptStep>> parts) {
    std::vector<rd::host::ScriptStep> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

HWND OpenDialog() {
    return GetForegroundWindow();
}

std::vector<std::string> ComboItems(HWND dialog, int id) {
    std::vector<std::string> items;
    const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length =
            SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // One extra char holds the terminator that CB_GETLBTEXT writes; the resize below drops it.
        // A negative length is an error and counts as 0.
        std::string text(static_cast<size_t>(length < 0 ? 0 : length) + 1, '\0');
        SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length < 0 ? 0 : length));
        items.push_back(text);
    }
    return items;
}

std::string ComboSelection(HWND dialog, int id) {
    const LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected.
    if (index < 0) {
        return "";
    }
    return ComboItems(dialog, id).at(static_cast<size_t>(index));
}

ULONG_PTR ComboSelectionData(HWND dialog, int id) {
    const LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    if (index < 0) {
        // An item whose own data is 0 gives the same result as no selection.
        return 0;
    }
    return static_cast<ULONG_PTR>(
        SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

bool ControlEnabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != 0;
}

std::vector<Box> RecordedBoxes() {
    std::vector<Box> boxes;
    for (const auto& b : rd::host::RecordedMessageBoxes()) {
        boxes.push_back({b.text, b.caption, b.type});
    }
    return boxes;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in Box's namespace; it makes
// failed comparisons readable.
void PrintTo(const Box& box, std::ostream* os) {
    *os << "{\"" << box.text << "\", \"" << box.caption << "\", 0x" << std::hex << box.type
        << std::dec << "}";
}

} // namespace rd::test

// The headless host's script: steps that stand for the user, run in order
// where the program looks at its queue, each when its trigger holds.
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/host/headless/headless.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/host_state.h"
#include "platform/win32/host_entry.h"
#include "platform/win32/win32.h"

namespace rd::host {

namespace {

// One instance serves the whole process. Steps leave the front of the queue as they run, so what
// is left here is what has yet to start.
struct ScriptState {
    std::deque<ScriptStep> steps;
    int idleTimeoutMs = 10000;
    // An action can make the program look at its queue again and so re-enter RunDueSteps; this
    // flag makes the inner call return false, so steps never nest.
    bool running = false; // a step is being performed
};
ScriptState& Script() {
    static ScriptState state;
    return state;
}

// Never returns, so OpenDialog and Control can go on without a further check of their own.
[[noreturn]] void ScriptError(const char* what, int value) {
    std::fprintf(stderr, "headless script: %s (%d)\n", what, value);
    std::abort();
}

// The first window in the window layer's order that is not a dialog, or nullptr when there is
// none; Drag and Move abort on that.
HWND MainWindow() {
    for (HWND h : win32::TopLevelWindows()) {
        win32::HostWindowFacts facts;
        if (win32::HostFactsOf(h, &facts) && !facts.dialog)
            return h;
    }
    return nullptr;
}

HWND TargetOf(const ScriptAction& a) {
    return a.window ? a.window : MainWindow();
}

// A window named by the action counts only if it is a dialog. Otherwise the last entry of
// OpenDialogs is taken, the one CurrentDialog reports.
HWND OpenDialog(const ScriptAction& a) {
    win32::HostWindowFacts facts;
    if (a.window && win32::HostFactsOf(a.window, &facts) && facts.dialog)
        return a.window;
    const auto& open = win32::OpenDialogs();
    if (open.empty())
        ScriptError("no dialog is open for a dialog action", static_cast<int>(a.kind));
    return open.back();
}

HWND Control(const ScriptAction& a) {
    const HWND control = GetDlgItem(OpenDialog(a), a.a);
    if (!control)
        ScriptError("the dialog has no control with this id", a.a);
    return control;
}

// Sizes a border drag goes through on its way to the final one.
void Drag(HWND window, int clientWidth, int clientHeight) {
    win32::HostWindowFacts w;
    if (!win32::HostFactsOf(window, &w))
        ScriptError("no window to drag", 0);
    // The window layer's rectangle includes the menu bar but the script gives a client size, so
    // the bar is added to the target: a client height of 600 under a 19 pixel bar makes 619.
    const int menu = w.menuBarHeight;
    const int fromW = w.rect.right - w.rect.left;
    const int fromH = w.rect.bottom - w.rect.top;
    const int toW = clientWidth;
    const int toH = clientHeight + menu;
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the target: from 400 to
        // 800 the widths are 500, 600, 700 and 800.
        const int width = fromW + (toW - fromW) * i / kSteps;
        const int height = fromH + (toH - fromH) * i / kSteps;
        win32::HostResizeStep(window, width, height);
        // The facts are read again because the program may have changed or destroyed the window
        // during the step. The host window gets the rectangle the window layer settled on, not the
        // size asked for.
        if (!win32::HostFactsOf(window, &w))
            return;
        SetHostWindowRect(window, w.rect);
    }
    win32::HostResizeEnd(window);
}

void Move(HWND window, int x, int y) {
    if (!IsWindow(window))
        ScriptError("no window to move", 0);
    SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
    win32::HostMoved(window, x, y);
    if (win32::HostWindowFacts w; win32::HostFactsOf(window, &w))
        SetHostWindowRect(window, w.rect);
    // The window may have gone while it was being moved, so it is checked again before the closing
    // message.
    if (IsWindow(window))
        SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
}

// The target is asked for at each event, so a press that moves the focus can send its release to
// another window.
void Key(int vk, bool down) {
    win32::HostKey(win32::KeyboardTarget(), vk, down);
}

bool Due(const ScriptStep& step, bool queueDry) {
    switch (step.trigger) {
    case ScriptTrigger::Now:
        return true;
    case ScriptTrigger::AfterFrame:
        // At or past the frame, not exactly on it: a step for frame 3 still runs if the program
        // next looks at its queue after frame 5.
        return PresentedFrameCount() >= step.frame;
    case ScriptTrigger::QueueDry:
        return queueDry;
    case ScriptTrigger::DialogOpened:
        return queueDry && !win32::OpenDialogs().empty();
    }
    return false;
}

} // namespace

void PerformAction(const ScriptAction& a) {
    switch (a.kind) {
    case ScriptActionKind::KeyDown:
        Key(a.a, true);
        break;
    case ScriptActionKind::KeyUp:
        Key(a.a, false);
        break;
    case ScriptActionKind::KeyPress:
        Key(a.a, true);
        Key(a.a, false);
        break;
    case ScriptActionKind::KeyChord:
        // The first key is held around the second, as with a modifier: Ctrl down, S down, S up,
        // Ctrl up.
        Key(a.a, true);
        Key(a.b, true);
        Key(a.b, false);
        Key(a.a, false);
        break;
    case ScriptActionKind::ResizeDrag:
        Drag(TargetOf(a), a.a, a.b);
        break;
    case ScriptActionKind::MoveTo:
        Move(TargetOf(a), a.a, a.b);
        break;
    case ScriptActionKind::Minimize:
        SendMessageA(TargetOf(a), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        break;
    case ScriptActionKind::Maximize:
        SendMessageA(TargetOf(a), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        break;
    case ScriptActionKind::Restore:
        SendMessageA(TargetOf(a), WM_SYSCOMMAND, SC_RESTORE, 0);
        break;
    case ScriptActionKind::CloseBox:
        win32::HostClose(TargetOf(a));
        break;
    case ScriptActionKind::MouseMove:
        win32::HostMouseMove(TargetOf(a), a.a, a.b);
        break;
    case ScriptActionKind::OpenMenu:
        win32::HostMenuOpened(TargetOf(a));
        break;
    case ScriptActionKind::CloseMenu:
        win32::HostMenuClosed(TargetOf(a));
        break;
    case ScriptActionKind::ChooseMenuItem:
        win32::HostMenuChosen(TargetOf(a), static_cast<WORD>(a.a));
        break;
    case ScriptActionKind::SelectComboIndex:
        win32::HostChooseComboItem(Control(a), a.b);
        break;
    case ScriptActionKind::SelectComboText: {
        const HWND control = Control(a);
        const int index = win32::HostComboItemIndex(control, a.text);
        if (index < 0) {
            std::fprintf(stderr, "headless script: combo box %d has no item \"%s\"\n", a.a,
                         a.text.c_str());
            std::abort();
        }
        win32::HostChooseComboItem(control, index);
        break;
    }
    case ScriptActionKind::Click:
        win32::HostClickControl(Control(a));
        break;
    case ScriptActionKind::DialogEscape: {
        // Looked up once, because the key press may close the dialog and a second lookup could
        // then find another one or abort.
        const HWND dialog = OpenDialog(a);
        win32::HostKey(dialog, VK_ESCAPE, true);
        win32::HostKey(dialog, VK_ESCAPE, false);
        break;
    }
    case ScriptActionKind::DialogCloseBox:
        win32::HostClose(OpenDialog(a));
        break;
    case ScriptActionKind::Call:
        if (a.call)
            a.call();
        break;
    }
}

// Only the front step is tested, so one that is not due holds back all those behind it, even ones
// whose trigger already holds.
bool RunDueSteps(bool queueDry) {
    auto& s = Script();
    if (s.running)
        return false;
    bool ran = false;
    while (!s.steps.empty()) {
        // Worked out anew for each step: if the first of two QueueDry steps posts a message, the
        // queue is no longer dry, and the second waits until the program has emptied it again.
        const bool dry = queueDry && !win32::HasPostedMessages();
        if (!Due(s.steps.front(), dry))
            break;
        // Taken off the queue before it runs, since its callback may call RunScript or
        // ResetHeadless, which would destroy a step still in the queue.
        ScriptStep step = std::move(s.steps.front());
        s.steps.pop_front();
        s.running = true;
        PerformAction(step.action);
        s.running = false;
        ran = true;
    }
    return ran;
}

int ScriptIdleTimeoutMs() {
    return Script().idleTimeoutMs;
}

// Replaces any steps still waiting, where AppendScript keeps them and adds behind them.
void RunScript(std::vector<ScriptStep> steps) {
    Script().steps.assign(std::make_move_iterator(steps.begin()),
                          std::make_move_iterator(steps.end()));
}
void AppendScript(std::vector<ScriptStep> steps) {
    for (auto& step : steps)
        Script().steps.push_back(std::move(step));
}
HWND CurrentDialog() {
    const auto& open = win32::OpenDialogs();
    return open.empty() ? nullptr : open.back();
}

// Already true while the last step is being performed, as a step leaves the queue first.
bool ScriptFinished() {
    return Script().steps.empty();
}
void SetIdleTimeout(int milliseconds) {
    Script().idleTimeoutMs = milliseconds;
}

// An idle timeout given to SetIdleTimeout outlasts this call.
void ResetHeadless() {
    Script().steps.clear();
    SetFrameHook(nullptr);
    RecordedMessageBoxes().clear();
    // AfterFrame steps compare against this count, so one left from an earlier run could make them
    // due too soon.
    ResetPresentedFrameCount();
    win32::ResetKeyState();
}

} // namespace rd::host

// The headless host's test and tool surface: what it recorded, and the script
// that stands for the user and the clock. The window layer's MessageBoxA
// records every box here and answers IDOK without showing anything.
//
// A script is a list of steps run in order. Each step waits for its trigger
// (after frame n was presented, when the message queue runs dry, when a modal
// dialog has opened and handled what it posted itself), then does one action
// as the user would: keys go through the queue (so accelerators fire) and
// into the asynchronous key state; window, menu and dialog actions send the
// messages the platform sends for them. Steps run where the program reads its
// queue (PeekMessageA, GetMessageA, a dialog's modal loop), never inside a
// call the program is making, so a handler is never re-entered by the script.
//
//     using namespace rd::host::script;
//     rd::host::RunScript({
//         AfterFrame(2, PressKey(VK_F2)),
//         WhenDialogOpens(SelectComboText(1004, "640 by 480")),
//         WhenIdle(Click(IDOK)),
//         WhenIdle(PressKey(VK_ESCAPE)),
//     });
//
// While the program waits for messages (GetMessageA, a modal dialog) with an
// empty queue and nothing left in the script, nothing could ever wake it: the
// headless host then reports it on stderr and aborts after the idle timeout,
// so a test fails instead of hanging.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/host_frames.h"
#include "platform/win32/win32_types.h"

namespace rd::host {

// Picks the headless host (see UseHost).
bool UseHeadlessHost();

struct RecordedMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type; // MB_ flags as passed
};

// Every message box shown so far under the headless host, oldest first.
// Tests may clear it.
std::vector<RecordedMessageBox>& RecordedMessageBoxes();

// [SECTION] Script steps as data
enum class ScriptTrigger {
    Now,          // at the next look at the queue
    AfterFrame,   // once `frame` frames have been presented in all (1 = the first)
    QueueDry,     // when the queue is found empty
    DialogOpened, // a modal dialog is open and its queue has run dry
};

enum class ScriptActionKind {
    KeyDown,          // key held: WM_KEYDOWN / WM_SYSKEYDOWN (Alt held)
    KeyUp,            // key released: WM_KEYUP / WM_SYSKEYUP
    KeyPress,         // KeyDown then KeyUp
    KeyChord,         // modifier a held while key b is pressed (Alt+Enter)
    ResizeDrag,       // border drag to a client size of a × b, in steps
    MoveTo,           // caption drag to screen position a, b
    Minimize,         // the minimise box
    Maximize,         // the maximise box
    Restore,          // restore (from minimised or maximised)
    CloseBox,         // the close box (WM_SYSCOMMAND SC_CLOSE, then WM_CLOSE)
    MouseMove,        // cursor to client position a, b
    OpenMenu,         // the menu bar's first popup opens (WM_ENTERMENULOOP)
    CloseMenu,        // it closes without a choice (WM_EXITMENULOOP)
    ChooseMenuItem,   // opens, closes and chooses command a (WM_COMMAND)
    SelectComboIndex, // a user's choice of item b in combo box a of the dialog
    SelectComboText,  // the same, by the item's text
    Click,            // a click on button or radio button a of the dialog
    DialogEscape,     // Escape in the dialog (IDCANCEL)
    DialogCloseBox,   // the dialog's close box (IDCANCEL)
    Call,             // runs `call` (a test's own check or action)
};

struct ScriptAction {
    ScriptActionKind kind;
    int a = 0;
    int b = 0;
    std::string text;
    std::function<void()> call;
    HWND window = nullptr; // window actions: nullptr = the main (first top-level) window
};

struct ScriptStep {
    ScriptTrigger trigger;
    int frame = 0;
    ScriptAction action;
};

namespace script {
inline ScriptStep Now(ScriptAction a) {
    return {ScriptTrigger::Now, 0, std::move(a)};
}
inline ScriptStep AfterFrame(int frame, ScriptAction a) {
    return {ScriptTrigger::AfterFrame, frame, std::move(a)};
}
inline ScriptStep WhenIdle(ScriptAction a) {
    return {ScriptTrigger::QueueDry, 0, std::move(a)};
}
inline ScriptStep WhenDialogOpens(ScriptAction a) {
    return {ScriptTrigger::DialogOpened, 0, std::move(a)};
}

inline ScriptAction KeyDown(int vk) {
    return {ScriptActionKind::KeyDown, vk};
}
inline ScriptAction KeyUp(int vk) {
    return {ScriptActionKind::KeyUp, vk};
}
inline ScriptAction PressKey(int vk) {
    return {ScriptActionKind::KeyPress, vk};
}
inline ScriptAction PressChord(int modifier, int vk) {
    return {ScriptActionKind::KeyChord, modifier, vk};
}
inline ScriptAction ResizeDrag(int clientWidth, int clientHeight) {
    return {ScriptActionKind::ResizeDrag, clientWidth, clientHeight};
}
inline ScriptAction MoveTo(int x, int y) {
    return {ScriptActionKind::MoveTo, x, y};
}
inline ScriptAction Minimize() {
    return {ScriptActionKind::Minimize};
}
inline ScriptAction Maximize() {
    return {ScriptActionKind::Maximize};
}
inline ScriptAction Restore() {
    return {ScriptActionKind::Restore};
}
inline ScriptAction CloseBox() {
    return {ScriptActionKind::CloseBox};
}
inline ScriptAction MouseMove(int x, int y) {
    return {ScriptActionKind::MouseMove, x, y};
}
inline ScriptAction OpenMenu() {
    return {ScriptActionKind::OpenMenu};
}
inline ScriptAction CloseMenu() {
    return {ScriptActionKind::CloseMenu};
}
inline ScriptAction ChooseMenuItem(int commandId) {
    return {ScriptActionKind::ChooseMenuItem, commandId};
}
inline ScriptAction SelectComboIndex(int controlId, int index) {
    return {ScriptActionKind::SelectComboIndex, controlId, index};
}
inline ScriptAction SelectComboText(int controlId, std::string text) {
    return {ScriptActionKind::SelectComboText, controlId, 0, std::move(text)};
}
inline ScriptAction Click(int controlId) {
    return {ScriptActionKind::Click, controlId};
}
inline ScriptAction DialogEscape() {
    return {ScriptActionKind::DialogEscape};
}
inline ScriptAction DialogCloseBox() {
    return {ScriptActionKind::DialogCloseBox};
}
inline ScriptAction Call(std::function<void()> fn) {
    ScriptAction a{ScriptActionKind::Call};
    a.call = std::move(fn);
    return a;
}
// The same action aimed at a given window instead of the main one.
inline ScriptAction On(HWND window, ScriptAction a) {
    a.window = window;
    return a;
}
} // namespace script

// Replaces the script (steps not yet run are dropped) / adds steps at its end.
void RunScript(std::vector<ScriptStep> steps);
void AppendScript(std::vector<ScriptStep> steps);
// True when every step has run.
bool ScriptFinished();
// Runs one action now, outside any script (for a tool's frame hook or a
// test's own driver). Key actions only post and set the key state, so they
// are safe inside a frame hook; the others send messages.
void PerformAction(const ScriptAction& action);

// The innermost open modal dialog (for a test's Call steps), or nullptr.
HWND CurrentDialog();

// [SECTION] Display loss
// The display of `window` is gone from under its device (as after Alt+Tab
// from fullscreen) until called again with false: HasLostDisplay reports it.
void ForceDisplayLoss(HWND window, bool lost);

// [SECTION] Housekeeping
// How long a wait with an empty queue and a finished script may last before
// the headless host gives up (default 10000 ms).
void SetIdleTimeout(int milliseconds);
// Clears the script, the frame hook, the recorded boxes, the frame count and
// the key state: a fresh start for the next test.
void ResetHeadless();

} // namespace rd::host

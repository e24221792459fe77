// The window layer's own records: windows and controls, classes, menus and
// accelerator tables, the message queue and the key state. Shared by the
// files of the window layer and the host (which realises top-level windows
// and turns its events into messages through the entry points at the end).
//
// Geometry: a top-level window's rectangle is its host window's content area
// in screen coordinates, menu bar included; the frame and caption belong to
// the desktop's window manager and are not part of it. The client area is the
// rectangle below the menu bar. A child control's rectangle is in its
// parent's client coordinates.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/host_entry.h"
#include "platform/win32/resources.h"
#include "platform/win32/win32.h"

namespace rd::win32 {

// [SECTION] Menus and accelerator tables
struct MenuItem {
    std::string text; // as loaded, with & and \t
    WORD id = 0;
    UINT flags = 0;
    HMENU popup = nullptr;
};
struct Menu {
    std::vector<MenuItem> items;
    HWND attachedTo = nullptr;
};
Menu* FindMenu(HMENU menu);

struct AcceleratorTable {
    std::vector<ACCEL> entries;
};

// [SECTION] Windows and controls
struct ComboItem {
    std::string text;
    LPARAM data = 0;
};

struct Window {
    HWND handle = nullptr;
    std::string className;
    WNDPROC proc = nullptr;
    HCURSOR classCursor = nullptr;
    HICON classIcon = nullptr;
    HBRUSH classBackground = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    HWND parent = nullptr; // owner of a top-level window, parent of a child
    HMENU menu = nullptr;  // a child's HMENU is its control id
    HINSTANCE instance = nullptr;
    RECT rect{};         // screen coordinates (top-level) or parent client (child)
    RECT restoredRect{}; // where a minimised or maximised window goes back to
    bool minimized = false;
    bool maximized = false;
    bool needsPaint = false;
    bool destroying = false;
    LONG_PTR userData = 0;
    std::vector<HWND> children;

    // Controls
    int id = 0;
    ControlKind kind = ControlKind::Static;
    bool isControl = false;
    bool checked = false;
    std::vector<ComboItem> items;
    int selection = -1;
    bool droppedDown = false; // a combo box's list is open (CB_SHOWDROPDOWN)

    // Dialogs
    bool isDialog = false;
    DLGPROC dialogProc = nullptr;
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;
    const DialogResource* dialogTemplate = nullptr;

    bool IsTopLevel() const { return !(style & WS_CHILD); }
};

Window* FindWindow(HWND window);
// Client size of a window: its rectangle less the menu bar.
SIZE ClientSize(const Window& w);
int MenuBarHeightOf(const Window& w);

// Calls the window's procedure (a dialog's goes through its dialog procedure
// first). Safe when the window goes away during the call: a destroyed
// window's record stays allocated while any procedure runs.
LRESULT CallWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Frees the records of destroyed windows when no window procedure is running
// (PeekMessageA and GetMessageA call it: the message loop is back at depth 0).
void FreeDestroyedWindows();
// Destroyed windows whose records are still allocated.
std::size_t DestroyedWindowCount();
// How many calls of window procedures there have been: a wait for messages
// sees by it that the host's events were handled as sent messages.
std::uint64_t ProcedureCalls();

// Creates a window record of any kind (class windows, dialogs, controls)
// with the platform's creation messages; `prepared` carries a dialog's or
// control's own fields. nullptr when creation failed (nothing is left).
HWND CreateWindowRecord(DWORD exStyle, const std::string& className, WNDPROC proc,
                        const WNDCLASSA* wc, LPCSTR windowName, DWORD style, RECT rect, HWND parent,
                        HMENU menu, HINSTANCE instance, LPVOID param,
                        std::unique_ptr<Window> prepared);

// Moves and sizes a top-level or child window to `rect` and sends WM_MOVE /
// WM_SIZE (kind `sizeKind`) for what changed. `fromHost`: the host already
// shows the new geometry, so nothing is pushed back to it.
void ApplyWindowRect(Window& w, const RECT& rect, WPARAM sizeKind, bool fromHost);

// [SECTION] Queue
// GetMessageA's wait, for the modal loops as well.
bool WaitMessage(MSG* msg, HWND filter, UINT filterMin, UINT filterMax);

// [SECTION] Key state
bool IsKeyHeld(int virtualKey);
// A key message was taken from the queue: GetKeyState follows it.
void KeyMessageRead(const MSG& msg);
// Whether `virtualKey`, just released, was the last key pressed (no other
// key went down since it did), in the order the key messages were read:
// Alt or F10 alone enters and leaves the menu bar.
bool KeyReleasedAlone(int virtualKey);
// The application lost the keyboard: a key held then is pressed alone no
// more.
void ForgetKeyAlone();

// [SECTION] Menu loop
// DefWindowProcA's SC_KEYMENU: the menu bar by the keyboard, with its first
// title highlighted (ch 0) or the popup whose mnemonic is ch opened.
void EnterMenuByKey(HWND window, char ch);
bool InMenuLoop(HWND window);
// A key message for `window` (or a child of it) is the running menu loop's.
bool MenuLoopOwns(HWND window);
// The loop's key message, read from the queue.
void MenuLoopKey(const MSG& msg);
void EndMenuLoop();
void SetCursorScreenPosition(int x, int y);

} // namespace rd::win32

// The window layer's entry points for the host: how the host learns what it
// shows of a window, and how the user's actions on the host become the
// window layer's messages. The host enters the window layer only here (and
// through the public calls of win32.h); the records themselves
// (window_internal.h) are the window layer's own. Platform-internal.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/resources.h"
#include "platform/win32/win32_types.h"

namespace rd::win32 {

// [SECTION] What the host shows of a window
struct HostWindowFacts {
    RECT rect{}; // screen coordinates, menu bar included
    bool visible = false;
    bool disabled = false; // WS_DISABLED: the owner of a modal dialog takes no input
    bool minimized = false;
    bool maximized = false;
    bool dialog = false;
    bool hasMenu = false;
    int menuBarHeight = 0;
};
// False when `window` is no live window.
bool HostFactsOf(HWND window, HostWindowFacts* facts);

// Every live top-level window, in creation order.
std::vector<HWND> TopLevelWindows();
// The open modal dialogs, innermost last.
const std::vector<HWND>& OpenDialogs();
bool HasPostedMessages();

// The menu bar of a window, as the chrome draws it: item text as loaded
// (with & and \t), flags, and a popup's own items.
struct HostMenuItem {
    std::string text;
    WORD id = 0;
    UINT flags = 0;
    std::vector<HostMenuItem> items; // a popup's items
};
// The items of the window's menu bar; false when it has none.
bool HostMenuBar(HWND window, std::vector<HostMenuItem>* items);

// The visible controls of a dialog, in creation order.
struct HostControl {
    HWND handle = nullptr;
    ControlKind kind = ControlKind::Static;
    RECT rect{}; // the dialog's client coordinates
    std::string text;
    bool disabled = false;
    bool checked = false;
    std::vector<std::string> items; // a combo box's list
    int selection = -1;
    bool focused = false;     // has the keyboard focus (drawn with a focus frame)
    bool droppedDown = false; // a combo box whose list the keyboard opened or closed
};
std::vector<HostControl> HostDialogControls(HWND dialog);
// The index of the item with this text in a combo box's list, or -1.
int HostComboItemIndex(HWND control, const std::string& text);
// A device's frames have taken the client area from the window DCs' image:
// the image goes, and a later drawing on a window DC starts again on the
// window's background.
void WindowImageReplaced(HWND window);

// [SECTION] Key state
// Marks a key held or released (the asynchronous state of GetAsyncKeyState).
void SetKeyHeld(int virtualKey, bool held);
void ResetKeyState();

// [SECTION] The user's actions, as messages
HWND KeyboardTarget(); // the active top-level window (an open dialog first)
void HostKey(HWND target, int virtualKey, bool down);
void HostMouseMove(HWND window, int clientX, int clientY);
// A button (VK_LBUTTON or VK_RBUTTON) goes down or up, or the wheel turns by
// `notches` (positive away from the user), at the cursor's last position.
void HostMouseButton(HWND window, int button, bool down);
void HostMouseWheel(HWND window, int notches);
void HostResizeStep(HWND window, int width, int height); // a drag in progress
void HostResizeEnd(HWND window);
bool HostIsSizing(HWND window);
void HostMinimize(HWND window);
void HostMaximize(HWND window, const RECT& maximizedRect);
void HostRestore(HWND window, const RECT* restoredRect);
void HostMoved(HWND window, int x, int y);
// A fullscreen switch resized the window to width × height at once (no drag).
void HostFullscreenResized(HWND window, int width, int height);
void HostClose(HWND window);
// The session asks the program to end (SIGINT, SIGTERM, logout): open
// dialogs are cancelled and the program's windows closed as by their close
// box.
void HostEndSession();
void HostExpose(HWND window);
void HostActivateApp(bool active);
// The menu loop of `window`'s menu bar, one for the mouse and the keyboard.
// The host reports what the mouse does: the popup of title `popupIndex`
// dropped down (the loop begins if it had not), the pointer over item
// `item` of that popup, the popup closed by a click elsewhere (the loop
// ends; a popup the keyboard closed keeps it on the bar), an item chosen.
void HostMenuOpened(HWND window, int popupIndex = 0);
void HostMenuClosed(HWND window);
void HostMenuHighlight(HWND window, int popupIndex, int item);
void HostMenuChosen(HWND window, WORD commandId);
// What the loop running on `window` highlights, for the chrome to show;
// false when no menu loop runs there.
struct HostMenuLoop {
    int title = -1;         // the highlighted title (index on the bar), -1 none
    bool popupOpen = false; // its popup is dropped down
    int item = -1;          // the popup's highlighted item (index, separators counted)
};
bool HostMenuLoopOf(HWND window, HostMenuLoop* state);
// Dialog controls: a click on a button or radio button, a user's choice in a
// combo box, Escape or the close box.
void HostClickControl(HWND control);
void HostChooseComboItem(HWND control, int index);
// The host opened or closed a combo box's list (the user's click, Escape).
void HostComboDropped(HWND control, bool dropped);
void HostDialogCancel(HWND dialog);
// The character a control's (or menu item's) text marks with & as its
// mnemonic, upper case; 0 when it has none ("&&" is a plain "&").
char MnemonicOf(const std::string& text);

} // namespace rd::win32

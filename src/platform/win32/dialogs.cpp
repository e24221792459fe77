// Modal dialogs built from the program's dialog templates, and their
// controls: static labels, group boxes, push buttons, auto radio buttons and
// drop-down-list combo boxes with the CB_ messages. The modal loop runs on
// the calling thread and dispatches every window's messages (the owner keeps
// painting) until EndDialog.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/host/host.h"
#include "platform/host/host_driver.h"
#include "platform/host/host_windows.h"
#include "platform/win32/window_internal.h"

namespace rd::win32 {

namespace {

// Runs modal dialogs on top of the window layer's records. DialogBoxParamA builds a hidden dialog
// and its controls from a template, sends WM_INITDIALOG, shows the dialog and then pumps messages
// until the record is marked ended, is destroyed, or a quit arrives. Keys pass through
// IsDialogMessageA first, which turns them into focus moves, clicks and combo choices. Clicks and
// choices go through HostClickControl and HostChooseComboItem, which are open to the host as well,
// and these tell the dialog procedure with WM_COMMAND. EndDialog only marks and hides the dialog;
// DialogBoxParamA collects the result and destroys the window.
constexpr DWORD kErrorControlIdNotFound = 1421;

// The dialogs now running, outermost first: a dialog opened from another one's procedure is pushed
// behind it and leaves before it.
std::vector<HWND>& Dialogs() {
    static std::vector<HWND> dialogs;
    return dialogs;
}

const char* ClassOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::Static:
        return "STATIC";
    case ControlKind::ComboBox:
        return "COMBOBOX";
    default:
        return "BUTTON";
    }
}

// A control has no repaint of its own: the request goes to its parent, so one call also redraws
// the neighbours, such as the control that just lost the focus.
void Repaint(const Window& control) {
    host::RequestRepaint(control.isControl ? control.parent : control.handle);
}

// Carries out the CB_ messages on the record's item list. These calls change state and repaint but
// send no WM_COMMAND; a choice made by the user goes through HostChooseComboItem, which does.
LRESULT ComboMessage(Window& w, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto count = static_cast<LRESULT>(w.items.size());
    // The signed cast lets a wParam of -1 arrive as -1 and fail the range check, instead of
    // becoming a huge positive index.
    const auto index = static_cast<LRESULT>(static_cast<INT_PTR>(wParam));
    const bool valid = index >= 0 && index < count;
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        ComboItem item;
        item.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        LRESULT at = count;
        if (message == CB_INSERTSTRING) {
            // With 3 items, index 3 appends and 4 is refused; a negative index keeps the default
            // place at the end.
            if (index > count)
                return CB_ERR;
            if (index >= 0)
                at = index;
        } else if (w.style & CBS_SORT) {
            // Only CB_ADDSTRING sorts. The search relies on the list being in case-insensitive
            // order already, and puts an equal text after those present: "banana" added to
            // "Apple", "Cherry" lands at 1.
            at = std::upper_bound(w.items.begin(), w.items.end(), item.text,
                                  [](const std::string& t, const ComboItem& i) {
                                      return strcasecmp(t.c_str(), i.text.c_str()) < 0;
                                  }) -
                 w.items.begin();
        }
        w.items.insert(w.items.begin() + at, std::move(item));
        // Keeps the same item selected when one goes in at or before it: selection 2 with an
        // insert at 1 becomes 3. With no selection (-1) the test never holds, since the insert
        // position is at least 0.
        if (w.selection >= at)
            ++w.selection;
        Repaint(w);
        return at;
    }
    case CB_DELETESTRING:
        if (!valid)
            return CB_ERR;
        // Removing the selected item leaves no selection; removing an earlier one moves the
        // selection down with its item, so deleting 1 turns selection 3 into 2.
        w.items.erase(w.items.begin() + index);
        if (w.selection == index)
            w.selection = -1;
        else if (w.selection > index)
            --w.selection;
        Repaint(w);
        return static_cast<LRESULT>(w.items.size());
    case CB_RESETCONTENT:
        w.items.clear();
        w.selection = -1;
        Repaint(w);
        return CB_OKAY;
    case CB_GETCOUNT:
        return count;
    case CB_SETITEMDATA:
        if (!valid)
            return CB_ERR;
        w.items[static_cast<size_t>(index)].data = lParam;
        return CB_OKAY;
    // CB_ERR is also a possible stored value, so a caller that stores such data cannot tell it
    // from a bad index.
    case CB_GETITEMDATA:
        return valid ? w.items[static_cast<size_t>(index)].data : CB_ERR;
    case CB_SETCURSEL:
        // Out of range (or -1) clears the selection and reports CB_ERR.
        w.selection = valid ? static_cast<int>(index) : -1;
        Repaint(w);
        return valid ? index : CB_ERR;
    case CB_GETCURSEL:
        return w.selection >= 0 ? w.selection : CB_ERR;
    case CB_SHOWDROPDOWN:
        // Repaints only on a real change, so repeated requests cost nothing. The answer is TRUE
        // either way.
        if (w.droppedDown != (wParam != 0)) {
            w.droppedDown = wParam != 0;
            Repaint(w);
        }
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return w.droppedDown ? TRUE : FALSE;
    case CB_GETLBTEXTLEN:
        return valid ? static_cast<LRESULT>(w.items[static_cast<size_t>(index)].text.size())
                     : CB_ERR;
    case CB_GETLBTEXT: {
        if (!valid || !lParam)
            return CB_ERR;
        const std::string& text = w.items[static_cast<size_t>(index)].text;
        // Copies the terminator too, while the result, like that of CB_GETLBTEXTLEN, leaves it
        // out. The caller's buffer must hold the length plus one.
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    default:
        return DefWindowProcA(w.handle, message, wParam, lParam);
    }
}

// The window procedure shared by the controls of a dialog. It keeps only check and combo state;
// what a click means is decided by the dialog procedure.
LRESULT ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindow(window);
    if (!w)
        return 0;
    if (w->kind == ControlKind::ComboBox && message >= CB_GETEDITSEL && message <= 0x0163)
        return ComboMessage(*w, message, wParam, lParam);
    switch (message) {
    case BM_GETCHECK:
        return w->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Sets this one button only. Clearing the others of a radio group is up to the sender, as
        // HostClickControl and CheckRadioButton do.
        w->checked = wParam == BST_CHECKED;
        Repaint(*w);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Finds the control to name as the sender of a Cancel command. Null is a usable answer: the
// command is then sent with an lParam of 0.
HWND CancelButton(HWND dialog) {
    const Window* d = FindWindow(dialog);
    if (!d)
        return nullptr;
    for (HWND c : d->children) {
        if (FindWindow(c)->id == IDCANCEL)
            return c;
    }
    return nullptr;
}

// The window procedure of the dialog itself. The program's dialogProc sees each message first and
// a nonzero answer is final; zero falls through to the defaults here.
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* d = FindWindow(window);
    if (!d)
        return 0;
    if (d->dialogProc) {
        const INT_PTR handled = d->dialogProc(window, message, wParam, lParam);
        if (handled)
            return handled;
    }
    switch (message) {
    // Nothing is closed here: the dialog stays open until its procedure answers IDCANCEL by
    // calling EndDialog.
    case WM_CLOSE:
        // The close box of a dialog means Cancel.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(CancelButton(window)));
        return 0;
    case WM_INITDIALOG:
        return TRUE;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The group of an auto radio button: from the nearest control at or before
// it with WS_GROUP to the control before the next one with WS_GROUP.
std::vector<HWND> RadioGroupOf(const Window& radio) {
    const Window* d = FindWindow(radio.parent);
    if (!d)
        return {};
    const auto& c = d->children;
    // Positions are indexes into the parent's child list, so a group is purely a matter of control
    // order and WS_GROUP flags, not of ids or placement.
    const auto self = std::find(c.begin(), c.end(), radio.handle) - c.begin();
    auto first = self;
    // Without any WS_GROUP before the button the walk stops at index 0, and the group starts with
    // the dialog's first control.
    while (first > 0 && !(FindWindow(c[static_cast<size_t>(first)])->style & WS_GROUP))
        --first;
    std::vector<HWND> group;
    for (auto i = first; i < static_cast<decltype(i)>(c.size()); ++i) {
        const Window* w = FindWindow(c[static_cast<size_t>(i)]);
        if (i != first && (w->style & WS_GROUP))
            break;
        // Labels and other controls inside the range are passed over without ending the group.
        if (w->kind == ControlKind::AutoRadioButton)
            group.push_back(w->handle);
    }
    return group;
}

// A control needs all three: a tab stop, visible and enabled. Tab order, initial focus and label
// mnemonics share this test.
bool TakesFocus(const Window& c) {
    return (c.style & WS_TABSTOP) && (c.style & WS_VISIBLE) && !(c.style & WS_DISABLED);
}

// The next (or previous) control with WS_TABSTOP after `from` in template
// order, wrapping round; `from` itself when it is the only one.
HWND NextTabStop(const Window& dialog, HWND from, bool backwards) {
    const auto& c = dialog.children;
    const auto n = static_cast<std::ptrdiff_t>(c.size());
    if (n == 0)
        return nullptr;
    // When `from` is null or not a child, the start is put so that the first step lands on an end:
    // with 4 controls, forwards starts at 3 and tries 0, backwards starts at 0 and tries 3.
    std::ptrdiff_t at = std::find(c.begin(), c.end(), from) - c.begin();
    if (at == n)
        at = backwards ? 0 : n - 1;
    for (std::ptrdiff_t step = 1; step <= n; ++step) {
        // The second "+ n" is needed because % keeps the sign: from 0 backwards with n = 4, -1 % 4
        // is -1, and adding 4 gives 3. The last step, n, comes back to the start, so a sole tab
        // stop finds itself.
        const std::ptrdiff_t i = ((at + (backwards ? -step : step)) % n + n) % n;
        const Window* w = FindWindow(c[static_cast<size_t>(i)]);
        if (w && TakesFocus(*w))
            return w->handle;
    }
    return nullptr;
}

// Does nothing for null or for the control that already has the focus, so callers may pass the
// result of NextTabStop unchecked.
void FocusControl(HWND control) {
    if (!control || GetFocus() == control)
        return;
    SetFocus(control);
    if (const Window* w = FindWindow(control))
        Repaint(*w);
}

// The control a mnemonic leads to: a button or radio button itself; for a
// label or group box the next control that takes the focus after it.
HWND MnemonicTarget(const Window& dialog, char letter, bool* click) {
    const auto& c = dialog.children;
    for (size_t i = 0; i < c.size(); ++i) {
        const Window* w = FindWindow(c[i]);
        if (!w || !(w->style & WS_VISIBLE) || MnemonicOf(w->text) != letter)
            continue;
        if (w->kind == ControlKind::Static || w->kind == ControlKind::GroupBox) {
            // Only the first control after the label that is neither label nor group box counts.
            // If that one cannot take the focus the mnemonic leads nowhere; the search does not go
            // on to later controls.
            for (size_t j = i + 1; j < c.size(); ++j) {
                const Window* next = FindWindow(c[j]);
                if (next && next->kind != ControlKind::Static &&
                    next->kind != ControlKind::GroupBox)
                    return TakesFocus(*next) ? next->handle : nullptr;
            }
            return nullptr;
        }
        // A disabled button does not claim the letter, so a later control with the same mnemonic
        // can still answer.
        if (w->style & WS_DISABLED)
            continue;
        *click = true;
        return w->handle;
    }
    return nullptr;
}

// Arrows in a radio group move to the next (previous) radio button of the
// group, wrapping, and check it as a click would.
void StepRadioGroup(const Window& radio, bool backwards) {
    std::vector<HWND> group = RadioGroupOf(radio);
    // Hidden and disabled buttons are taken out first, so the arrows step over them and the wrap
    // counts only those that can be chosen.
    group.erase(std::remove_if(group.begin(), group.end(),
                               [](HWND h) {
                                   const Window* w = FindWindow(h);
                                   return !w || (w->style & WS_DISABLED) ||
                                          !(w->style & WS_VISIBLE);
                               }),
                group.end());
    const auto at = std::find(group.begin(), group.end(), radio.handle);
    if (group.size() < 2 || at == group.end())
        return;
    const auto n = static_cast<std::ptrdiff_t>(group.size());
    // Going back is going forward by n - 1, which avoids a negative index: in a group of 3, from 0
    // backwards gives (0 + 2) % 3 = 2.
    const std::ptrdiff_t i = ((at - group.begin()) + (backwards ? n - 1 : 1)) % n;
    const HWND next = group[static_cast<size_t>(i)];
    FocusControl(next);
    HostClickControl(next);
}

// Handles a key for the focused combo box and returns whether it was used. With `alt` set, keys
// other than the arrows up and down and F4 are declined, which leaves Alt+letter free for
// mnemonics.
bool ComboKey(Window& combo, int vk, bool alt) {
    const int count = static_cast<int>(combo.items.size());
    if (alt || vk == VK_F4) {
        if (vk != VK_DOWN && vk != VK_UP && vk != VK_F4)
            return false;
        SendMessageA(combo.handle, CB_SHOWDROPDOWN, combo.droppedDown ? FALSE : TRUE, 0);
        return true;
    }
    int index = combo.selection;
    switch (vk) {
    case VK_UP:
    case VK_LEFT:
        // With nothing selected, up picks the first item. Down needs no such case, since -1 + 1 is
        // already 0.
        index = index < 0 ? 0 : index - 1;
        break;
    case VK_DOWN:
    case VK_RIGHT:
        index = index + 1;
        break;
    case VK_HOME:
        index = 0;
        break;
    case VK_END:
        index = count - 1;
        break;
    default:
        return false;
    }
    // Stepping past either end, or any move in an empty list, changes nothing, but the key still
    // counts as used and goes no further.
    if (index >= 0 && index < count)
        HostChooseComboItem(combo.handle, index);
    return true;
}

// Dispatches one message of the modal loop; the dialog's own keys come first.
void DispatchModal(HWND dialog, MSG& msg) {
    // A key the dialog uses is never translated, so it produces no WM_CHAR for a control to react
    // to.
    if (IsDialogMessageA(dialog, &msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

} // namespace

const std::vector<HWND>& OpenDialogs() {
    return Dialogs();
}

// Returns copies of the visible controls' state, so the host can draw or inspect them without
// holding on to window records. Hidden ones are left out, so a position in the result need not
// match the template; use the handle to refer back.
std::vector<HostControl> HostDialogControls(HWND dialog) {
    std::vector<HostControl> out;
    const Window* d = FindWindow(dialog);
    if (!d)
        return out;
    for (HWND handle : d->children) {
        const Window* c = FindWindow(handle);
        if (!c || !(c->style & WS_VISIBLE))
            continue;
        HostControl control;
        control.handle = handle;
        control.kind = c->kind;
        control.rect = c->rect;
        control.text = c->text;
        control.disabled = (c->style & WS_DISABLED) != 0;
        control.checked = c->checked;
        for (const ComboItem& item : c->items)
            control.items.push_back(item.text);
        control.selection = c->selection;
        control.focused = GetFocus() == handle;
        control.droppedDown = c->droppedDown;
        out.push_back(std::move(control));
    }
    return out;
}

// The match is exact, case included, unlike the sorting of CB_ADDSTRING. Among equal texts the
// first index is returned, and -1 when there is none.
int HostComboItemIndex(HWND control, const std::string& text) {
    const Window* c = FindWindow(control);
    if (!c)
        return -1;
    for (size_t i = 0; i < c->items.size(); ++i) {
        if (c->items[i].text == text)
            return static_cast<int>(i);
    }
    return -1;
}

// Acts as a user's click: a radio button first updates its whole group, then, like a push button,
// reports BN_CLICKED to the dialog. Disabled controls, labels and combo boxes ignore it.
void HostClickControl(HWND control) {
    Window* w = FindWindow(control);
    if (!w || !w->isControl || (w->style & WS_DISABLED))
        return;
    const HWND dialog = w->parent;
    switch (w->kind) {
    case ControlKind::AutoRadioButton:
        // The checks are set before the command is sent, so the dialog procedure already reads the
        // new choice when it handles BN_CLICKED.
        for (HWND other : RadioGroupOf(*w))
            SendMessageA(other, BM_SETCHECK, other == control ? BST_CHECKED : BST_UNCHECKED, 0);
        [[fallthrough]];
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
        // The messages just sent may have destroyed the control, so its record is looked up afresh
        // before its id is read.
        if ((w = FindWindow(control)))
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(w->id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(control));
        break;
    default:
        break;
    }
}

// Selects an item as the user would and reports CBN_SELCHANGE. Choosing the present item again
// sends nothing, and neither does an index out of range.
void HostChooseComboItem(HWND control, int index) {
    Window* w = FindWindow(control);
    if (!w || w->kind != ControlKind::ComboBox || (w->style & WS_DISABLED))
        return;
    if (index < 0 || index >= static_cast<int>(w->items.size()) || index == w->selection)
        return;
    // Stored before the notification, so a handler that asks with CB_GETCURSEL gets the new index.
    w->selection = index;
    Repaint(*w);
    SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(w->id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control));
}

void HostComboDropped(HWND control, bool dropped) {
    Window* w = FindWindow(control);
    if (w && w->kind == ControlKind::ComboBox && w->droppedDown != dropped) {
        w->droppedDown = dropped;
        if (dropped)
            FocusControl(control);
        Repaint(*w);
    }
}

// Gives the character after the first single "&", with a to z raised to capitals, or 0 if there is
// none. "&&" stands for a plain ampersand and is skipped as a pair: "Save && &quit" gives Q. An
// "&" at the very end marks nothing.
char MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const char c = text[i + 1];
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return 0;
}

void HostDialogCancel(HWND dialog) {
    if (!IsWindow(dialog))
        return;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(CancelButton(dialog)));
}

} // namespace rd::win32

using namespace rd::win32;
namespace host = rd::host;

// Returns the value given to EndDialog. Failures before the loop return 0 for an invalid owner and
// -1 for an unknown template, no video or no window; a dialog that goes away without EndDialog
// returns IDCANCEL.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                        LPARAM initParam) {
    if (owner && !IsWindow(owner)) {
        SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return 0;
    }
    const DialogResource* t = FindDialogResource(templateName);
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    if (!host::EnsureVideo())
        return -1;

    // Dialog units: a quarter of the font's average character width across,
    // an eighth of its height down.
    const SIZE base = host::DialogBaseUnits();
    // Integer division rounds down: with a base width of 6, 5 units become 30 / 4 = 7 pixels.
    const auto px = [&](int du) { return du * base.cx / 4; };
    const auto py = [&](int du) { return du * base.cy / 8; };
    const int width = px(t->cx);
    const int height = py(t->cy);
    RECT around = host::DesktopRect();
    if (owner)
        GetWindowRect(owner, &around);
    // Centred on the owner, and kept on the desktop as the platform keeps a
    // dialog on its monitor's work area (a dialog larger than its owner, at
    // a high DPI, would otherwise start left of or above the screen).
    const RECT desktop = host::DesktopRect();
    // The outer max wins when the dialog is wider than the desktop: on a desktop from 0 to 800, a
    // width of 1000 gives min(..., -200), then max(0, -200) = 0, so the left edge stays on screen.
    const int x =
        std::max<int>(desktop.left, std::min<int>((around.left + around.right - width) / 2,
                                                  desktop.right - width));
    const int y =
        std::max<int>(desktop.top, std::min<int>((around.top + around.bottom - height) / 2,
                                                 desktop.bottom - height));

    // Filled in before the window record is made, so the dialog never exists under a handle
    // without its procedure.
    auto prepared = std::make_unique<Window>();
    prepared->isDialog = true;
    prepared->dialogProc = dialogProc;
    prepared->dialogTemplate = t;
    // WS_VISIBLE is held back so that the dialog procedure can fill the controls during
    // WM_INITDIALOG before anything is shown.
    const HWND dialog = CreateWindowRecord(
        0, "#32770", &DialogWindowProc, nullptr, t->caption, t->style & ~WS_VISIBLE,
        RECT{x, y, x + width, y + height}, owner, nullptr, instance, nullptr, std::move(prepared));
    if (!dialog)
        return -1;
    for (int i = 0; i < t->controlCount; ++i) {
        const DialogControlResource& c = t->controls[i];
        auto control = std::make_unique<Window>();
        control->isControl = true;
        control->kind = c.kind;
        control->checked = false;
        // Both edges are converted rather than the size, so controls that touch in the template
        // also touch in pixels despite the rounding.
        const RECT rect{px(c.x), py(c.y), px(c.x + c.cx), py(c.y + c.cy)};
        // For a child window the menu argument carries the control id, the platform's own
        // convention; GetDlgItem finds the control by it.
        CreateWindowRecord(0, ClassOf(c.kind), &ControlProc, nullptr, c.text, c.style | WS_CHILD,
                           rect, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                           instance, nullptr, std::move(control));
    }

    // Remembers whether this call disabled the owner. An owner that was disabled already is left
    // so at the end.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    Dialogs().push_back(dialog);
    // The focus starts on the first control that takes it, unless the
    // dialog procedure set it itself (and returned FALSE).
    HWND firstControl = nullptr;
    if (const Window* d = FindWindow(dialog))
        firstControl = NextTabStop(*d, nullptr, false);
    const bool focusFirst =
        SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstControl), initParam) != 0;
    const HWND initialFocus = focusFirst ? firstControl : GetFocus();

    INT_PTR result = IDCANCEL;
    bool quit = false;
    int quitCode = 0;
    // If the procedure ended the dialog during WM_INITDIALOG, it is never shown and the loop below
    // returns its result at once.
    if (Window* d = FindWindow(dialog); d && !d->dialogEnded) {
        ShowWindow(dialog, SW_SHOW);
        // Showing activates the dialog, which gives it the focus.
        if (IsWindow(initialFocus) && GetParent(initialFocus) == dialog)
            FocusControl(initialFocus);
        else if (const Window* shown = FindWindow(dialog))
            FocusControl(NextTabStop(*shown, nullptr, false));
        // Called once the dialog is visible and before the first wait. A hook that ends the dialog
        // at once is fine, because the loop tests for that before waiting.
        if (const auto opened = host::CurrentHost().DialogOpened)
            opened(dialog);
    }
    for (;;) {
        // Looked up on each pass, since the message just dispatched may have destroyed the dialog
        // and left an old pointer dangling.
        Window* d = FindWindow(dialog);
        if (!d || d->destroying)
            break;
        if (d->dialogEnded) {
            result = d->dialogResult;
            break;
        }
        MSG msg{};
        WaitMessage(&msg, nullptr, 0, 0);
        if (msg.message == WM_QUIT) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        DispatchModal(dialog, msg);
    }
    // Covers leaving the loop by a quit, or while the window is being destroyed, after EndDialog
    // had already been called: its result still counts.
    if (const Window* d = FindWindow(dialog); d && d->dialogEnded)
        result = d->dialogResult;

    // Erased by handle rather than popped, so the right entry goes whatever the order of the list.
    auto& open = Dialogs();
    open.erase(std::remove(open.begin(), open.end(), dialog), open.end());
    // The owner is enabled again before the dialog is destroyed, so it can already take input when
    // the dialog goes.
    if (ownerWasEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    // The loop ends on WM_QUIT too; the quit is left for the caller's loop.
    if (quit)
        PostQuitMessage(quitCode);
    return result;
}

// Returns at once, and the dialog's record stays valid for the rest of the handler that called it.
// A second call before the loop notices replaces the result.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    Window* d = FindWindow(dialog);
    if (!d || !d->isDialog)
        return FALSE;
    d->dialogEnded = true;
    d->dialogResult = result;
    if (host::HasHostWindow(dialog))
        host::SetHostWindowVisible(dialog, false);
    // Wakes the modal loop if it is waiting (EndDialog from outside a
    // message of its own, as the headless script does).
    PostMessageA(dialog, WM_NULL, 0, 0);
    return TRUE;
}

// Returns TRUE when the message is used up and must not be dispatched. Only messages for the
// dialog or its direct children are considered.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
    Window* d = FindWindow(dialog);
    if (!d || !d->isDialog || !msg || !msg->hwnd)
        return FALSE;
    if (msg->hwnd != dialog && GetParent(msg->hwnd) != dialog)
        return FALSE;
    const int vk = static_cast<int>(msg->wParam);
    // A focus outside this dialog counts as none, so keys never act on another window's control.
    HWND focus = GetFocus();
    if (!focus || GetParent(focus) != dialog)
        focus = nullptr;
    Window* focused = focus ? FindWindow(focus) : nullptr;
    switch (msg->message) {
    case WM_KEYDOWN:
        switch (vk) {
        case VK_ESCAPE:
            // An open list takes the first Escape or Enter for itself; it takes a second one to
            // reach the dialog.
            if (focused && focused->droppedDown) {
                SendMessageA(focus, CB_SHOWDROPDOWN, FALSE, 0);
                return TRUE;
            }
            HostDialogCancel(dialog);
            return TRUE;
        case VK_RETURN: {
            if (focused && focused->droppedDown) {
                SendMessageA(focus, CB_SHOWDROPDOWN, FALSE, 0);
                return TRUE;
            }
            // A push button with the focus is the one Enter presses; otherwise
            // the default button (OK).
            if (focused && focused->kind == ControlKind::PushButton) {
                HostClickControl(focus);
                return TRUE;
            }
            // The command goes out even if the dialog has no IDOK control; the lParam is then 0.
            const HWND ok = GetDlgItem(dialog, IDOK);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(ok));
            return TRUE;
        }
        case VK_TAB: {
            // The list is closed before the focus moves on, so it is not left open on a control
            // that no longer gets the keys.
            if (focused && focused->droppedDown)
                SendMessageA(focus, CB_SHOWDROPDOWN, FALSE, 0);
            const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            FocusControl(NextTabStop(*d, focus, back));
            return TRUE;
        }
        case VK_SPACE:
            // Space presses the focused button. On a combo box it is swallowed without effect.
            if (focused && focused->kind != ControlKind::ComboBox)
                HostClickControl(focus);
            return TRUE;
        default:
            break;
        }
        if (focused && focused->kind == ControlKind::ComboBox)
            return ComboKey(*focused, vk, false) ? TRUE : FALSE;
        if (focused && focused->kind == ControlKind::AutoRadioButton &&
            (vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT)) {
            StepRadioGroup(*focused, vk == VK_UP || vk == VK_LEFT);
            return TRUE;
        }
        return FALSE;
    case WM_SYSKEYDOWN: {
        // The combo box gets Alt keys first, for opening its list; those it declines go on to the
        // mnemonic search.
        if (focused && focused->kind == ControlKind::ComboBox && ComboKey(*focused, vk, true))
            return TRUE;
        // The key codes for letters and digits equal their ASCII capitals and digits, so the code
        // can be compared with MnemonicOf directly.
        const bool letter = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
        if (!letter)
            return FALSE;
        bool click = false;
        const HWND target = MnemonicTarget(*d, static_cast<char>(vk), &click);
        if (!target)
            return TRUE; // no control has it: the key is the dialog's all the same
        FocusControl(target);
        if (click)
            HostClickControl(target);
        return TRUE;
    }
    // Characters are swallowed, since the key presses behind them have been dealt with already.
    case WM_CHAR:
    case WM_SYSCHAR:
        return TRUE;
    default:
        return FALSE;
    }
}

// If several controls share an id, the first in child order is returned. An unknown dialog and an
// unknown id set the same error.
HWND GetDlgItem(HWND dialog, int id) {
    const Window* d = FindWindow(dialog);
    if (d) {
        for (HWND c : d->children) {
            if (FindWindow(c)->id == id)
                return c;
        }
    }
    SetLastError(kErrorControlIdNotFound);
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    const Window* w = FindWindow(control);
    return (w && !w->IsTopLevel()) ? w->id : 0;
}

// A result of 0 may mean a missing control or the message's own answer; GetLastError is set only
// by the former.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

// Returns the previous state, not success: nonzero if the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable) {
    Window* w = FindWindow(window);
    if (!w)
        return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    // No change means no repaint and no WM_ENABLE: enabling an enabled window compares true with
    // true and returns FALSE.
    if (static_cast<bool>(enable) == !wasDisabled)
        return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    Repaint(*w);
    SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    const Window* w = FindWindow(window);
    return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    const Window* d = FindWindow(dialog);
    if (!d)
        return FALSE;
    // Works on a copy of the child list, because the messages sent could change the list while it
    // is being walked.
    for (HWND c : std::vector<HWND>(d->children)) {
        const Window* w = FindWindow(c);
        // Both ends of the id range are included. A checkId outside it simply clears the whole
        // range.
        if (w && w->id >= firstId && w->id <= lastId)
            SendMessageA(c, BM_SETCHECK, w->id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    const HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

// The controls' classes are the window layer's own; nothing to register.
void InitCommonControls() {}

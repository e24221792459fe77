// Menus and accelerator tables: loaded from the program's resources, a menu
// bar attached to a window (its height is part of the window's rectangle),
// the menu loop's messages, and accelerator keys turned into WM_COMMAND.
#include <algorithm>
#include <map>
#include <memory>

#include "platform/host/host_windows.h"
#include "platform/win32/window_internal.h"

namespace rd::win32 {

namespace {

struct MenuStore {
    std::map<ULONG_PTR, std::unique_ptr<Menu>> menus;
    std::map<ULONG_PTR, std::unique_ptr<AcceleratorTable>> tables;
    ULONG_PTR next = 0x20010;
};
MenuStore& Menus() {
    static MenuStore store;
    return store;
}

HMENU BuildMenu(const MenuItemResource* items, int count) {
    auto menu = std::make_unique<Menu>();
    for (int i = 0; i < count; ++i) {
        MenuItem item;
        item.text = items[i].text ? items[i].text : "";
        item.id = items[i].id;
        item.flags = items[i].flags;
        if (items[i].flags & MF_POPUP)
            item.popup = BuildMenu(items[i].items, items[i].itemCount);
        menu->items.push_back(std::move(item));
    }
    const auto handle = Menus().next;
    Menus().next += 0x10;
    Menus().menus.emplace(handle, std::move(menu));
    return reinterpret_cast<HMENU>(handle);
}

AcceleratorTable* FindTable(HACCEL table) {
    const auto it = Menus().tables.find(reinterpret_cast<ULONG_PTR>(table));
    return it == Menus().tables.end() ? nullptr : it->second.get();
}

} // namespace

Menu* FindMenu(HMENU menu) {
    const auto it = Menus().menus.find(reinterpret_cast<ULONG_PTR>(menu));
    return it == Menus().menus.end() ? nullptr : it->second.get();
}

// [SECTION] The menu loop
// One loop for the mouse and the keyboard. The host's chrome (or the
// script) reports what the mouse does: a popup dropped down, an item under
// the pointer, an item clicked, the popup closed by a click elsewhere. The
// keyboard drives the same state: while the loop runs, its window's key
// messages are the loop's (MenuLoopKey, as the queue hands them out), as
// they are the modal menu loop's on the platform. The chrome draws from
// this state (HostMenuLoopOf), so the two paths show the same highlight.
namespace {

struct LoopState {
    HWND window = nullptr;
    int title = -1;         // the highlighted title on the bar
    bool popupOpen = false; // its popup is dropped down
    int item = -1;          // the highlighted item of the popup
};
LoopState& Loop() {
    static LoopState loop;
    return loop;
}

void CopyItems(const Menu& menu, std::vector<HostMenuItem>* out) {
    for (const MenuItem& item : menu.items) {
        HostMenuItem copy{item.text, item.id, item.flags, {}};
        if (const Menu* popup = (item.flags & MF_POPUP) ? FindMenu(item.popup) : nullptr)
            CopyItems(*popup, &copy.items);
        out->push_back(std::move(copy));
    }
}

const Menu* BarOf(HWND window) {
    const Window* w = FindWindow(window);
    return (w && w->IsTopLevel()) ? FindMenu(w->menu) : nullptr;
}

bool Enabled(const MenuItem& item) {
    return !(item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR));
}

// The popup of the highlighted title, when it has one.
const Menu* OpenPopupMenu(const Menu& bar) {
    const LoopState& l = Loop();
    if (l.title < 0 || l.title >= static_cast<int>(bar.items.size()))
        return nullptr;
    const MenuItem& title = bar.items[static_cast<size_t>(l.title)];
    return (title.flags & MF_POPUP) ? FindMenu(title.popup) : nullptr;
}

void Changed() {
    host::RequestRepaint(Loop().window);
}

// WM_MENUSELECT for what is highlighted now: a popup title by its index, an
// item by its command id, with the item's flags.
void SendMenuSelect(bool byMouse) {
    const LoopState& l = Loop();
    const HWND window = l.window;
    const Menu* bar = BarOf(window);
    if (!bar || l.title < 0 || l.title >= static_cast<int>(bar->items.size()))
        return;
    const UINT mouse = byMouse ? MF_MOUSESELECT : 0;
    const MenuItem& title = bar->items[static_cast<size_t>(l.title)];
    const Menu* popup = OpenPopupMenu(*bar);
    if (l.popupOpen && popup && l.item >= 0 && l.item < static_cast<int>(popup->items.size())) {
        const MenuItem& item = popup->items[static_cast<size_t>(l.item)];
        SendMessageA(window, WM_MENUSELECT,
                     MAKEWPARAM(item.id, (item.flags & 0xFFFF) | MF_HILITE | mouse),
                     reinterpret_cast<LPARAM>(title.popup));
        return;
    }
    const WORD which = (title.flags & MF_POPUP) ? static_cast<WORD>(l.title) : title.id;
    SendMessageA(window, WM_MENUSELECT,
                 MAKEWPARAM(which, (title.flags & 0xFFFF) | MF_HILITE | mouse),
                 reinterpret_cast<LPARAM>(GetMenu(window)));
}

void EndLoop() {
    const HWND window = Loop().window;
    if (!window)
        return;
    Changed();
    Loop() = LoopState{};
    if (IsWindow(window))
        SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    if (IsWindow(window))
        SendMessageA(window, WM_EXITMENULOOP, FALSE, 0);
}

bool BeginLoop(HWND window) {
    if (Loop().window == window)
        return true;
    if (!BarOf(window) || !IsWindowEnabled(window))
        return false;
    EndLoop(); // another window's
    Loop() = LoopState{window, -1, false, -1};
    SendMessageA(window, WM_ENTERMENULOOP, FALSE, 0);
    if (IsWindow(window))
        SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(window)), 0);
    Changed();
    return Loop().window == window && IsWindow(window);
}

// The next enabled item after `from` (before it, for step -1), wrapping;
// -1 when the popup has none.
int StepItem(const Menu& popup, int from, int step) {
    const int count = static_cast<int>(popup.items.size());
    const int start = from >= 0 ? from : (step > 0 ? -1 : count);
    for (int n = 1; n <= count; ++n) {
        const int i = ((start + step * n) % count + count) % count;
        if (Enabled(popup.items[static_cast<size_t>(i)]))
            return i;
    }
    return -1;
}

// Highlights title `index`, dropped down or not. A popup the keyboard
// opens starts on its first enabled item; one the mouse opens on none.
void HighlightTitle(int index, bool open, bool byKeyboard) {
    LoopState& l = Loop();
    const HWND window = l.window;
    const Menu* bar = BarOf(window);
    if (!bar || index < 0 || index >= static_cast<int>(bar->items.size()))
        return;
    const MenuItem& title = bar->items[static_cast<size_t>(index)];
    const Menu* popup = (title.flags & MF_POPUP) ? FindMenu(title.popup) : nullptr;
    open = open && popup && Enabled(title);
    if (l.title == index && l.popupOpen == open)
        return;
    l.title = index;
    l.popupOpen = open;
    l.item = -1;
    Changed();
    if (open) {
        SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(title.popup),
                     MAKELPARAM(index, FALSE));
        if (Loop().window != window)
            return;
        if (const Menu* now = OpenPopupMenu(*BarOf(window)); now && byKeyboard)
            Loop().item = StepItem(*now, -1, 1);
    }
    SendMenuSelect(!byKeyboard);
}

void HighlightItem(int item, bool byMouse) {
    if (Loop().item == item)
        return;
    Loop().item = item;
    Changed();
    SendMenuSelect(byMouse);
}

// Ends the loop with `item` chosen (an item of the open popup, or a title
// that is a command on the bar itself): its WM_COMMAND comes through the
// queue after the loop has ended.
void Choose(const MenuItem& item) {
    const HWND window = Loop().window;
    const WORD id = item.id;
    EndLoop();
    if (IsWindow(window))
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// The items of `menu` whose mnemonic is `letter` (upper case).
std::vector<int> WithMnemonic(const Menu& menu, char letter) {
    std::vector<int> found;
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        if (!(item.flags & MF_SEPARATOR) && letter && MnemonicOf(item.text) == letter)
            found.push_back(static_cast<int>(i));
    }
    return found;
}

char Upper(int ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : static_cast<char>(ch);
}

// A character no mnemonic of the active menu has: the window procedure may
// say what it means (WM_MENUCHAR); DefWindowProcA's answer, MNC_IGNORE,
// leaves the menu as it is.
void MenuChar(char ch) {
    LoopState& l = Loop();
    const HWND window = l.window;
    const Menu* bar = BarOf(window);
    const Menu* popup = l.popupOpen && bar ? OpenPopupMenu(*bar) : nullptr;
    const HMENU active = popup ? bar->items[static_cast<size_t>(l.title)].popup : GetMenu(window);
    const LRESULT answer =
        SendMessageA(window, WM_MENUCHAR, MAKEWPARAM(static_cast<BYTE>(ch), popup ? MF_POPUP : 0),
                     reinterpret_cast<LPARAM>(active));
    if (Loop().window != window || !(bar = BarOf(window)) || Loop().popupOpen != (popup != nullptr))
        return;
    const Menu* now = popup ? OpenPopupMenu(*bar) : bar;
    if (!now)
        return;
    const Menu& menu = *now;
    const int index = LOWORD(answer);
    const bool valid = index < static_cast<int>(menu.items.size());
    switch (HIWORD(answer)) {
    case MNC_CLOSE:
        EndLoop();
        break;
    case MNC_EXECUTE:
        if (valid && popup)
            Choose(menu.items[static_cast<size_t>(index)]);
        else if (valid)
            HighlightTitle(index, true, true);
        break;
    case MNC_SELECT:
        if (valid && popup)
            HighlightItem(index, false);
        else if (valid)
            HighlightTitle(index, false, true);
        break;
    default:
        break;
    }
}

// A letter or digit key chooses by mnemonic: on the bar it opens the title's
// popup, in a popup it chooses the item (or, where several items share the
// letter, highlights the next of them).
void MnemonicKey(char typed) {
    const char letter = Upper(typed);
    LoopState& l = Loop();
    const Menu* bar = BarOf(l.window);
    if (!bar)
        return;
    const Menu* popup = l.popupOpen ? OpenPopupMenu(*bar) : nullptr;
    const Menu& menu = popup ? *popup : *bar;
    const std::vector<int> found = WithMnemonic(menu, letter);
    if (found.empty()) {
        MenuChar(typed);
        return;
    }
    if (!popup) {
        const MenuItem& title = bar->items[static_cast<size_t>(found.front())];
        if (title.flags & MF_POPUP)
            HighlightTitle(found.front(), true, true);
        else if (Enabled(title))
            Choose(title);
        return;
    }
    if (found.size() > 1) {
        const auto next = std::upper_bound(found.begin(), found.end(), l.item);
        HighlightItem(next == found.end() ? found.front() : *next, false);
        return;
    }
    const MenuItem& item = popup->items[static_cast<size_t>(found.front())];
    if (Enabled(item))
        Choose(item);
}

void KeyDown(int vk) {
    LoopState& l = Loop();
    const Menu* bar = BarOf(l.window);
    if (!bar || bar->items.empty()) {
        EndLoop();
        return;
    }
    const int titles = static_cast<int>(bar->items.size());
    const Menu* popup = l.popupOpen ? OpenPopupMenu(*bar) : nullptr;
    switch (vk) {
    case VK_ESCAPE:
        // Out of the popup to its title on the bar; from the bar, out of
        // the loop.
        if (popup)
            HighlightTitle(l.title, false, true);
        else
            EndLoop();
        return;
    case VK_LEFT:
    case VK_RIGHT: {
        const int step = vk == VK_RIGHT ? 1 : -1;
        HighlightTitle(((l.title < 0 ? 0 : l.title) + step + titles) % titles, popup != nullptr,
                       true);
        return;
    }
    case VK_UP:
    case VK_DOWN:
        if (popup) {
            const int next = StepItem(*popup, l.item, vk == VK_DOWN ? 1 : -1);
            if (next >= 0)
                HighlightItem(next, false);
            return;
        }
        HighlightTitle(l.title < 0 ? 0 : l.title, true, true);
        return;
    case VK_RETURN:
        if (popup) {
            if (l.item >= 0 && Enabled(popup->items[static_cast<size_t>(l.item)]))
                Choose(popup->items[static_cast<size_t>(l.item)]);
            return;
        }
        if (l.title >= 0) {
            const MenuItem& title = bar->items[static_cast<size_t>(l.title)];
            if (title.flags & MF_POPUP)
                HighlightTitle(l.title, true, true);
            else if (Enabled(title))
                Choose(title);
        }
        return;
    default:
        if (vk >= '0' && vk <= '9')
            MnemonicKey(static_cast<char>(vk));
        else if (vk >= 'A' && vk <= 'Z')
            MnemonicKey(static_cast<char>((GetKeyState(VK_SHIFT) & 0x8000) ? vk : vk - 'A' + 'a'));
        return;
    }
}

} // namespace

bool HostMenuBar(HWND window, std::vector<HostMenuItem>* items) {
    const Menu* menu = BarOf(window);
    if (!menu || !items)
        return false;
    items->clear();
    CopyItems(*menu, items);
    return true;
}

bool HostMenuLoopOf(HWND window, HostMenuLoop* state) {
    const LoopState& l = Loop();
    if (!window || l.window != window || !state)
        return false;
    *state = {l.title, l.popupOpen, l.item};
    return true;
}

void HostMenuOpened(HWND window, int popupIndex) {
    if (!BeginLoop(window))
        return;
    HighlightTitle(popupIndex, true, false);
}

void HostMenuClosed(HWND window) {
    // The keyboard closes a popup and stays on the bar; a popup that closes
    // while the loop has it open was closed by the mouse (a click
    // elsewhere), and the loop ends with it.
    if (Loop().window != window || (Loop().title >= 0 && !Loop().popupOpen))
        return;
    EndLoop();
}

void HostMenuHighlight(HWND window, int popupIndex, int item) {
    if (Loop().window != window || Loop().title != popupIndex || !Loop().popupOpen)
        return;
    HighlightItem(item, true);
}

void HostMenuChosen(HWND window, WORD commandId) {
    if (!BeginLoop(window))
        return;
    MenuItem chosen;
    chosen.id = commandId;
    Choose(chosen);
}

bool InMenuLoop(HWND window) {
    return window && Loop().window == window;
}

void EnterMenuByKey(HWND window, char ch) {
    if (Loop().window == window || !BeginLoop(window))
        return;
    if (ch == 0) {
        HighlightTitle(0, false, true);
        return;
    }
    MnemonicKey(ch);
    // A letter that opened nothing leaves no menu active.
    if (Loop().window == window && !Loop().popupOpen)
        EndLoop();
}

bool MenuLoopOwns(HWND window) {
    if (!Loop().window)
        return false;
    for (HWND h = window; h; h = GetParent(h)) {
        const Window* w = FindWindow(h);
        if (!w || w->IsTopLevel())
            return h == Loop().window;
    }
    return false;
}

void MenuLoopKey(const MSG& msg) {
    if (!MenuLoopOwns(msg.hwnd))
        return;
    const int vk = static_cast<int>(msg.wParam);
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        if (vk != VK_MENU && vk != VK_F10)
            KeyDown(vk);
    } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
        // Alt or F10 pressed and released alone leaves the menu, as it
        // entered it.
        if ((vk == VK_MENU || vk == VK_F10) && KeyReleasedAlone(vk))
            EndLoop();
    }
}

void EndMenuLoop() {
    EndLoop();
}

} // namespace rd::win32

using namespace rd::win32;
namespace host = rd::host;

// [SECTION] Menus
HMENU LoadMenuA(HINSTANCE /*instance*/, LPCSTR name) {
    const MenuResource* resource = FindMenuResource(name);
    if (!resource) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return BuildMenu(resource->items, resource->itemCount);
}

HMENU GetMenu(HWND window) {
    const Window* w = FindWindow(window);
    return (w && w->IsTopLevel()) ? w->menu : nullptr;
}

BOOL SetMenu(HWND window, HMENU menu) {
    Window* w = FindWindow(window);
    if (!w || !w->IsTopLevel() || (menu && !FindMenu(menu)))
        return FALSE;
    if (w->menu == menu)
        return TRUE;
    // The bar a menu loop runs on goes: the loop ends first.
    if (InMenuLoop(window)) {
        EndMenuLoop();
        if (!(w = FindWindow(window)))
            return FALSE;
    }
    if (Menu* old = FindMenu(w->menu))
        old->attachedTo = nullptr;
    w->menu = menu;
    if (Menu* now = FindMenu(menu))
        now->attachedTo = window;
    host::RequestRepaint(window);
    // The window keeps its rectangle; the client area grows or shrinks by
    // the menu bar, as after the frame change the platform makes here.
    RECT calc = w->rect;
    SendMessageA(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&calc));
    if ((w = FindWindow(window))) {
        const SIZE s = ClientSize(*w);
        SendMessageA(window, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     MAKELPARAM(s.cx, s.cy));
    }
    return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
    Menu* m = FindMenu(menu);
    if (!m)
        return FALSE;
    for (const MenuItem& item : m->items) {
        if (item.popup)
            DestroyMenu(item.popup);
    }
    if (Window* w = FindWindow(m->attachedTo); w && w->menu == menu)
        w->menu = nullptr; // no dead handle is left behind on the window
    Menus().menus.erase(reinterpret_cast<ULONG_PTR>(menu));
    return TRUE;
}

BOOL DrawMenuBar(HWND window) {
    if (!FindWindow(window))
        return FALSE;
    host::RequestRepaint(window);
    return TRUE;
}

// [SECTION] Accelerators
HACCEL LoadAcceleratorsA(HINSTANCE /*instance*/, LPCSTR tableName) {
    const AcceleratorResource* resource = FindAcceleratorResource(tableName);
    if (!resource) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto table = std::make_unique<AcceleratorTable>();
    table->entries.assign(resource->entries, resource->entries + resource->entryCount);
    const auto handle = Menus().next;
    Menus().next += 0x10;
    Menus().tables.emplace(handle, std::move(table));
    return reinterpret_cast<HACCEL>(handle);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    return Menus().tables.erase(reinterpret_cast<ULONG_PTR>(table)) ? TRUE : FALSE;
}

int TranslateAcceleratorA(HWND window, HACCEL table, LPMSG msg) {
    const AcceleratorTable* t = FindTable(table);
    if (!t || !msg || !IsWindow(window))
        return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return 0;
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) || (msg->lParam & (1L << 29));
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    for (const ACCEL& a : t->entries) {
        if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam)
            continue;
        if (((a.fVirt & FALT) != 0) != alt || ((a.fVirt & FCONTROL) != 0) != control ||
            ((a.fVirt & FSHIFT) != 0) != shift)
            continue;
        // A disabled window (a modal dialog is up) gets no commands.
        const Window* w = FindWindow(window);
        if (w && (w->style & WS_DISABLED))
            return 1;
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

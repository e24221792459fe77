// Menus and accelerator tables: loaded from the program's resources, a menu
// bar attached to a window (its height is part of the window's rectangle),
// the menu loop's messages, and accelerator keys turned into WM_COMMAND.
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
    HWND menuLoopWindow = nullptr;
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
namespace {
void CopyItems(const Menu& menu, std::vector<HostMenuItem>* out) {
    for (const MenuItem& item : menu.items) {
        HostMenuItem copy{item.text, item.id, item.flags, {}};
        if (const Menu* popup = (item.flags & MF_POPUP) ? FindMenu(item.popup) : nullptr)
            CopyItems(*popup, &copy.items);
        out->push_back(std::move(copy));
    }
}
} // namespace

bool HostMenuBar(HWND window, std::vector<HostMenuItem>* items) {
    const Window* w = FindWindow(window);
    const Menu* menu = (w && w->IsTopLevel()) ? FindMenu(w->menu) : nullptr;
    if (!menu || !items)
        return false;
    items->clear();
    CopyItems(*menu, items);
    return true;
}

void HostMenuOpened(HWND window) {
    if (!IsWindowEnabled(window) || Menus().menuLoopWindow == window)
        return;
    Menus().menuLoopWindow = window;
    SendMessageA(window, WM_ENTERMENULOOP, FALSE, 0);
    if (IsWindow(window))
        SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(window)), 0);
}

void HostMenuClosed(HWND window) {
    if (Menus().menuLoopWindow != window)
        return;
    Menus().menuLoopWindow = nullptr;
    if (IsWindow(window))
        SendMessageA(window, WM_EXITMENULOOP, FALSE, 0);
}

void HostMenuChosen(HWND window, WORD commandId) {
    if (!IsWindowEnabled(window))
        return;
    HostMenuOpened(window);
    HostMenuClosed(window);
    // The command arrives through the queue after the menu loop has ended.
    if (IsWindow(window))
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(commandId, 0), 0);
}

bool InMenuLoop(HWND window) {
    return window && Menus().menuLoopWindow == window;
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

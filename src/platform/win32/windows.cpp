// Window classes and windows: creation and destruction with the messages the
// platform sends on the way, styles, geometry, showing, minimising and
// maximising, and DefWindowProcA's defaults.
#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>

#include "platform/host/host.h"
#include "platform/host/host_windows.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window_internal.h"

namespace rd::win32 {

namespace {

constexpr DWORD kErrorInvalidWindowHandle = 1400;
constexpr DWORD kErrorClassAlreadyExists = 1410;
constexpr DWORD kErrorCannotFindClass = 1407;
constexpr DWORD kErrorInvalidIndex = 1413;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
constexpr LRESULT kHitMenu = 5;
constexpr LRESULT kHitNowhere = 0;

// The class name is held as a string of its own, because RegisterClassA clears the name pointers
// in wc rather than keep pointers into the caller's memory.
struct WindowClass {
    std::string name;
    WNDCLASSA wc{};
};

// The state shared by all the functions below. `windows` owns the live records by handle value,
// `order` lists the handles of windows and child controls alike in creation order, and Unlink
// moves a record from the first to the graveyard.
struct WindowRecords {
    std::vector<WindowClass> classes;
    std::map<ULONG_PTR, std::unique_ptr<Window>> windows;
    // Destroyed windows stay allocated, so a caller that still holds one in
    // a handler further up the stack reads a dead record, not freed memory.
    // They are freed once no window procedure is running (the message loop
    // is back at depth 0: FreeDestroyedWindows).
    std::vector<std::unique_ptr<Window>> graveyard;
    int procedureDepth = 0; // window procedures running, innermost included
    std::vector<HWND> order;
    // Grows by 0x10 for every window made (0x10010, 0x10020 and so on) and is not wound back, so
    // the handle of a destroyed window does not come to mean a newer one.
    ULONG_PTR nextHandle = 0x10010;
    bool appActive = false;
    HWND active = nullptr;
    HWND focus = nullptr;
};
// Built on the first call, so it is ready even if another file's static initialiser gets here
// first.
WindowRecords& Records() {
    static WindowRecords records;
    return records;
}

// Names compare without regard to case, and an integer resource id matches no class. The result
// points into the class vector, so a later RegisterClassA may leave it dangling: copy what must
// outlive a call into a handler.
const WindowClass* FindClass(LPCSTR name) {
    if (!name)
        return nullptr;
    for (const auto& c : Records().classes) {
        if (IS_INTRESOURCE(name) ? false : strcasecmp(c.name.c_str(), name) == 0)
            return &c;
    }
    return nullptr;
}

// Any one bit of WS_CAPTION is enough here, since the test is for a non-zero result and not for
// the whole mask.
bool Bordered(DWORD style) {
    return (style & WS_CAPTION) || (style & WS_THICKFRAME);
}
bool Resizable(DWORD style) {
    return (style & WS_THICKFRAME) != 0;
}

LPARAM SizeParam(const Window& w) {
    const SIZE s = ClientSize(w);
    return MAKELPARAM(s.cx, s.cy);
}
// A top-level window reports where its client area starts on the screen: a rectangle at (100, 50)
// under a menu bar of 20 gives (100, 70). A child reports its place in its parent. Negative values
// are packed as 16-bit words, so the reader must sign-extend them.
LPARAM MoveParam(const Window& w) {
    POINT p{0, 0};
    ClientToScreen(w.handle, &p);
    if (!w.IsTopLevel()) {
        p.x = w.rect.left;
        p.y = w.rect.top;
    }
    return MAKELPARAM(p.x, p.y);
}

// The limits offered to a window before its WM_GETMINMAXINFO handler edits them. A minimum of 0
// sets no lower bound, and 32767 is the largest coordinate a signed 16-bit word can hold.
MINMAXINFO DefaultMinMax() {
    const RECT desk = host::DesktopRect();
    MINMAXINFO info{};
    info.ptMaxSize = {desk.right - desk.left, desk.bottom - desk.top};
    info.ptMaxPosition = {desk.left, desk.top};
    info.ptMinTrackSize = {0, 0};
    info.ptMaxTrackSize = {32767, 32767};
    return info;
}

// The program is told of its activation before the window is. `active` and `focus` are set ahead
// of their messages, so a handler that asks for them sees the new state. Any of these handlers may
// destroy the window, hence the checks between the steps.
void Activate(Window& w) {
    auto& r = Records();
    if (!r.appActive) {
        r.appActive = true;
        SendMessageA(w.handle, WM_ACTIVATEAPP, TRUE, 0);
    }
    if (!IsWindow(w.handle))
        return;
    r.active = w.handle;
    SendMessageA(w.handle, WM_ACTIVATE, WA_ACTIVE, 0);
    if (!IsWindow(w.handle))
        return;
    r.focus = w.handle;
    SendMessageA(w.handle, WM_SETFOCUS, 0, 0);
}

void Unlink(Window& w) {
    auto& r = Records();
    // Children alone are taken out of a parent's list: for a top-level window `parent` is the
    // owner, which does not list it.
    if (Window* parent = FindWindow(w.parent); parent && !w.IsTopLevel()) {
        auto& c = parent->children;
        c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
    }
    r.order.erase(std::remove(r.order.begin(), r.order.end(), w.handle), r.order.end());
    if (r.active == w.handle)
        r.active = nullptr;
    if (r.focus == w.handle)
        r.focus = nullptr;
    const auto it = r.windows.find(reinterpret_cast<ULONG_PTR>(w.handle));
    if (it != r.windows.end()) {
        // The record changes owner but not address, so a reference held by a caller up the stack
        // still works until FreeDestroyedWindows clears the graveyard.
        r.graveyard.push_back(std::move(it->second));
        r.windows.erase(it);
    }
}

// Asks the window for its limits again when it is shown, as its answer may differ from the one
// given during creation, when WM_CREATE had not run yet.
void UpdateMinimumSize(Window& w) {
    if (!w.IsTopLevel() || !host::HasHostWindow(w.handle))
        return;
    MINMAXINFO info = DefaultMinMax();
    SendMessageA(w.handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (IsWindow(w.handle))
        host::SetHostMinimumSize(w.handle, info.ptMinTrackSize.x, info.ptMinTrackSize.y);
}

} // namespace

// [SECTION] Records
Window* FindWindow(HWND window) {
    // A window in the middle of DestroyWindow is still found here until Unlink runs. IsWindow is
    // the stricter test that leaves it out.
    auto& r = Records();
    const auto it = r.windows.find(reinterpret_cast<ULONG_PTR>(window));
    return it == r.windows.end() ? nullptr : it->second.get();
}

// Returns a copy, so callers can send messages or destroy windows while they walk it. A handle in
// it may have died by the time it is reached and must be looked up again.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> out;
    for (HWND h : Records().order) {
        if (const Window* w = FindWindow(h); w && w->IsTopLevel())
            out.push_back(h);
    }
    return out;
}

int MenuBarHeightOf(const Window& w) {
    return (w.IsTopLevel() && w.menu) ? host::MenuBarHeight() : 0;
}

// A minimised window has no client area although its rect keeps the old size. Otherwise a 640 by
// 480 rectangle with a menu bar of 20 gives 640 by 460, and a window shorter than its bar gives
// height 0, not a negative one.
SIZE ClientSize(const Window& w) {
    if (w.minimized)
        return {0, 0};
    const LONG width = std::max<LONG>(0, w.rect.right - w.rect.left);
    const LONG height = std::max<LONG>(0, w.rect.bottom - w.rect.top - MenuBarHeightOf(w));
    return {width, height};
}

namespace {
// Counts up on every call made through CallWindowProcedure; a caller compares two readings to see
// whether anything ran in between.
std::uint64_t procedureCalls = 0;
} // namespace

LRESULT CallWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindow(window);
    if (!w || !w->proc)
        return 0;
    auto& r = Records();
    // Nested calls add up: a handler that destroys a window has WM_DESTROY running at depth 2.
    // While the depth is above 0 the graveyard is kept, which is what lets outer handlers go on
    // reading their records.
    ++r.procedureDepth;
    ++procedureCalls;
    const LRESULT result = w->proc(window, message, wParam, lParam);
    --r.procedureDepth;
    return result;
}

void FreeDestroyedWindows() {
    auto& r = Records();
    if (r.procedureDepth == 0)
        r.graveyard.clear();
}

std::size_t DestroyedWindowCount() {
    return Records().graveyard.size();
}

std::uint64_t ProcedureCalls() {
    return procedureCalls;
}

// Both comparisons are made before the record is overwritten. Going from (10, 10, 110, 60) to (20,
// 10, 120, 60) moves the window but leaves it 100 by 50, so WM_MOVE is sent and WM_SIZE is not.
void ApplyWindowRect(Window& w, const RECT& rect, WPARAM sizeKind, bool fromHost) {
    const bool moved = rect.left != w.rect.left || rect.top != w.rect.top;
    const bool sized = (rect.right - rect.left) != (w.rect.right - w.rect.left) ||
                       (rect.bottom - rect.top) != (w.rect.bottom - w.rect.top);
    // The record and the host window are brought up to date before any message, so a handler that
    // asks for the geometry gets the new one.
    w.rect = rect;
    if (!fromHost && w.IsTopLevel() && host::HasHostWindow(w.handle))
        host::SetHostWindowRect(w.handle, rect);
    const HWND h = w.handle;
    if (moved)
        SendMessageA(h, WM_MOVE, 0, MoveParam(w));
    // The WM_MOVE handler may have destroyed the window, and then no WM_SIZE follows.
    if (sized && IsWindow(h))
        SendMessageA(h, WM_SIZE, sizeKind, SizeParam(w));
}

} // namespace rd::win32

using namespace rd::win32;
namespace host = rd::host;

// [SECTION] Classes
ATOM RegisterClassA(const WNDCLASSA* wndClass) {
    // The null tests must come before IS_INTRESOURCE, which is true for null as well. Classes
    // named by integer id are refused because FindClass could not find them again.
    if (!wndClass || !wndClass->lpszClassName || !wndClass->lpfnWndProc ||
        IS_INTRESOURCE(wndClass->lpszClassName)) {
        SetLastError(static_cast<DWORD>(87)); // ERROR_INVALID_PARAMETER
        return 0;
    }
    if (FindClass(wndClass->lpszClassName)) {
        SetLastError(kErrorClassAlreadyExists);
        return 0;
    }
    WindowClass c;
    c.name = wndClass->lpszClassName;
    c.wc = *wndClass;
    // The caller's strings may be gone after this call, so no pointer to them is kept; `name`
    // holds the copy.
    c.wc.lpszClassName = nullptr;
    c.wc.lpszMenuName = nullptr; // class menus are not used
    Records().classes.push_back(std::move(c));
    // The count is taken after the push, so the first class gets 0xC001, and success is not
    // mistaken for the 0 that means failure.
    return static_cast<ATOM>(0xC000 + Records().classes.size());
}

// Gives the values copied from the class when the window was made. A result of 0 may mean a class
// without a cursor or icon as well as a failure; the failures set the last error.
ULONG_PTR GetClassLongPtrA(HWND window, int index) {
    const Window* w = FindWindow(window);
    if (!w) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    switch (index) {
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(w->classCursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(w->classIcon);
    default:
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
}

// The 32-bit form keeps only the low half of a handle, as on a 64-bit
// platform; GetClassLongPtrA gives the whole of it.
DWORD GetClassLongA(HWND window, int index) {
    return static_cast<DWORD>(GetClassLongPtrA(window, index));
}

// [SECTION] Creating and destroying
HWND rd::win32::CreateWindowRecord(DWORD exStyle, const std::string& className, WNDPROC proc,
                                   const WNDCLASSA* wc, LPCSTR windowName, DWORD style, RECT rect,
                                   HWND parent, HMENU menu, HINSTANCE instance, LPVOID param,
                                   std::unique_ptr<Window> prepared) {
    auto& r = Records();
    // A dialog or control arrives with its own fields filled in. The fields common to all windows
    // are written over it below.
    std::unique_ptr<Window> owned = prepared ? std::move(prepared) : std::make_unique<Window>();
    Window& w = *owned;
    w.handle = reinterpret_cast<HWND>(r.nextHandle);
    r.nextHandle += 0x10;
    w.className = className;
    w.proc = proc;
    if (wc) {
        w.classCursor = wc->hCursor;
        w.classIcon = wc->hIcon;
        w.classBackground = wc->hbrBackground;
    }
    // Visibility is held back until the end, so that ShowWindow finds a hidden window and goes
    // through its whole showing sequence. Handlers still see the requested style in the
    // CREATESTRUCTA.
    w.style = style & ~WS_VISIBLE;
    w.exStyle = exStyle;
    w.text = windowName ? windowName : "";
    w.parent = parent;
    w.instance = instance;
    w.rect = rect;
    const bool child = (style & WS_CHILD) != 0;
    // The same argument has two meanings: for a child it is the control id, for a top-level window
    // a menu, which is dropped if FindMenu does not know it.
    if (child)
        w.id = static_cast<int>(reinterpret_cast<INT_PTR>(menu));
    else
        w.menu = FindMenu(menu) ? menu : nullptr;
    const HWND h = w.handle;
    // The record must be in the map before the first message, because handlers reach it by its
    // handle. `w` stays usable after the move, since the object itself is not relocated.
    r.windows.emplace(reinterpret_cast<ULONG_PTR>(h), std::move(owned));
    r.order.push_back(h);
    if (child) {
        if (Window* p = FindWindow(parent))
            p->children.push_back(h);
    }
    if (Menu* m = FindMenu(w.menu))
        m->attachedTo = h;

    // Holds the geometry as the caller asked for it. The clamping below changes the window's
    // rectangle but not these values.
    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className.c_str();
    cs.dwExStyle = exStyle;

    // Used when a step refuses the window. Going through DestroyWindow gives the handler its
    // destruction messages and removes whatever was set up so far; if a handler has already
    // destroyed the window, nothing is left to do.
    const auto fail = [&]() -> HWND {
        if (IsWindow(h))
            DestroyWindow(h);
        return nullptr;
    };

    if (!child) {
        // Limits come before the host window exists, so it is made at its final size. With a
        // minimum width of 320, a request for 200 becomes 320; the top left corner stays and the
        // right edge moves.
        MINMAXINFO info = DefaultMinMax();
        SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        if (!IsWindow(h))
            return nullptr;
        Window& again = *FindWindow(h);
        const LONG width = std::clamp(cs.cx, info.ptMinTrackSize.x, info.ptMaxTrackSize.x);
        const LONG height = std::clamp(cs.cy, info.ptMinTrackSize.y, info.ptMaxTrackSize.y);
        again.rect.right = again.rect.left + width;
        again.rect.bottom = again.rect.top + height;
        host::HostWindowDesc desc{
            again.text.c_str(), again.rect, Bordered(style), Resizable(style), false,
            again.isDialog,     parent};
        if (!host::RealiseWindow(h, desc))
            return fail();
        host::SetHostMinimumSize(h, info.ptMinTrackSize.x, info.ptMinTrackSize.y);
    }
    // A zero answer refuses the window. DefWindowProcA answers TRUE, so a procedure that passes
    // this message on is accepted.
    if (!SendMessageA(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
        return fail();
    if (!IsWindow(h))
        return nullptr;
    // The handler gets a copy, so what it writes there does not alter the window's rectangle.
    RECT clientCalc = FindWindow(h)->rect;
    SendMessageA(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&clientCalc));
    if (!IsWindow(h))
        return nullptr;
    // Exactly -1 cancels creation; the 0 from DefWindowProcA lets it go on. The handler may also
    // have destroyed the window itself, which is checked separately.
    if (SendMessageA(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
        return fail();
    if (!IsWindow(h))
        return nullptr;
    // The first size and position are announced after WM_CREATE, so children made there already
    // exist when the handler lays them out. The record is looked up afresh for each message.
    SendMessageA(h, WM_SIZE, SIZE_RESTORED, SizeParam(*FindWindow(h)));
    if (!IsWindow(h))
        return nullptr;
    SendMessageA(h, WM_MOVE, 0, MoveParam(*FindWindow(h)));
    if (!IsWindow(h))
        return nullptr;
    if (style & WS_VISIBLE)
        ShowWindow(h, SW_SHOW);
    return IsWindow(h) ? h : nullptr;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    const WindowClass* c = FindClass(className);
    if (!c) {
        SetLastError(kErrorCannotFindClass);
        return nullptr;
    }
    if ((style & WS_CHILD) && !FindWindow(parent)) {
        SetLastError(kErrorInvalidWindowHandle);
        return nullptr;
    }
    // The video system must be up before the desktop rectangle is asked for below. A child skips
    // this, as it gets no host window of its own.
    if (!(style & WS_CHILD) && !host::EnsureVideo())
        return nullptr;
    // x alone decides for both coordinates, and width below for both sizes: with a default x the
    // given y is ignored, and the window starts 64 in from the desktop's top left corner.
    if (x == CW_USEDEFAULT) {
        const RECT desk = host::DesktopRect();
        x = desk.left + 64;
        y = desk.top + 64;
    }
    if (width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    const RECT rect{x, y, x + width, y + height};
    const WindowClass copy = *c; // the class list may grow in a handler
    return CreateWindowRecord(exStyle, copy.name, copy.wc.lpfnWndProc, &copy.wc, windowName, style,
                              rect, parent, menu, instance, param, nullptr);
}

// False from the moment destruction starts, although FindWindow still finds the record. Code that
// has just sent a message uses this to decide whether to carry on.
BOOL IsWindow(HWND window) {
    return FindWindow(window) && !FindWindow(window)->destroying;
}

BOOL DestroyWindow(HWND window) {
    Window* w = FindWindow(window);
    if (!w) {
        SetLastError(kErrorInvalidWindowHandle);
        return FALSE;
    }
    // A handler for WM_DESTROY may call DestroyWindow on its own window; the second call ends here
    // and the first one finishes the work.
    if (w->destroying)
        return TRUE;
    // Owned windows (a dialog over this one) go first, as on the platform.
    for (HWND other : TopLevelWindows()) {
        // Destroying one owned window can take others in the snapshot with it, so each is looked
        // up before use.
        const Window* o = FindWindow(other);
        if (o && other != window && o->parent == window)
            DestroyWindow(other);
    }
    // A menu loop on the window ends before the window does.
    if (InMenuLoop(window))
        EndMenuLoop();
    // The handlers of owned windows may have destroyed this one in the meantime, so the earlier
    // pointer is not relied on.
    w = FindWindow(window);
    if (!w || w->destroying)
        return TRUE;
    // Set before the messages, so that IsWindow is already false in the handlers. The window also
    // leaves the screen before WM_DESTROY is handled.
    w->destroying = true;
    if (w->IsTopLevel() && host::HasHostWindow(window))
        host::SetHostWindowVisible(window, false);
    w->style &= ~WS_VISIBLE;
    CallWindowProcedure(window, WM_DESTROY, 0, 0);
    // A copy, because every child removes itself from the parent's list as it goes. WM_DESTROY
    // thus reaches the parent before its children, and WM_NCDESTROY after they are gone.
    const std::vector<HWND> children =
        FindWindow(window) ? FindWindow(window)->children : std::vector<HWND>{};
    for (HWND c : children)
        DestroyWindow(c);
    w = FindWindow(window);
    if (!w)
        return TRUE;
    CallWindowProcedure(window, WM_NCDESTROY, 0, 0);
    w = FindWindow(window);
    if (!w)
        return TRUE;
    if (w->IsTopLevel()) {
        // A menu still attached goes with its window. To keep it, it has to be detached before
        // this point.
        if (w->menu)
            DestroyMenu(w->menu);
        ForgetWindowSurface(window);
        host::DestroyHostWindow(window);
    }
    // Comes last, since the steps above and the handlers still find the window by its handle.
    Unlink(*w);
    return TRUE;
}

// [SECTION] Styles and long values
LONG GetWindowLongA(HWND window, int index) {
    const Window* w = FindWindow(window);
    if (!w) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWL_ID:
        return w->id;
    // Cut to 32 bits, so a pointer kept in userData does not come back whole on a 64-bit machine.
    case GWL_USERDATA:
        return static_cast<LONG>(w->userData);
    default:
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
}

LONG SetWindowLongA(HWND window, int index, LONG newLong) {
    Window* w = FindWindow(window);
    if (!w) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    switch (index) {
    case GWL_STYLE: {
        const DWORD old = w->style;
        // The handler may edit styleNew before it takes effect, so the code below reads the style
        // from `change` and not from newLong.
        STYLESTRUCT change{old, static_cast<DWORD>(newLong)};
        SendMessageA(window, WM_STYLECHANGING, static_cast<WPARAM>(GWL_STYLE),
                     reinterpret_cast<LPARAM>(&change));
        w = FindWindow(window);
        if (!w)
            return static_cast<LONG>(old);
        // Minimised and maximised are states, kept by the window itself.
        const DWORD state = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
        // The caller's minimise and maximise bits are discarded and the current ones kept;
        // otherwise the style could disagree with the `minimized` and `maximized` flags.
        w->style = (change.styleNew & ~(WS_MINIMIZE | WS_MAXIMIZE)) | state;
        if (w->IsTopLevel() && host::HasHostWindow(window)) {
            host::SetHostWindowStyle(window, Bordered(w->style), Resizable(w->style));
            // XOR leaves the bits that differ, so the host is told about visibility only when it
            // really changed. This path sends no WM_SHOWWINDOW.
            if ((old ^ w->style) & WS_VISIBLE)
                host::SetHostWindowVisible(window, (w->style & WS_VISIBLE) != 0);
        }
        change.styleOld = old;
        SendMessageA(window, WM_STYLECHANGED, static_cast<WPARAM>(GWL_STYLE),
                     reinterpret_cast<LPARAM>(&change));
        return static_cast<LONG>(old);
    }
    case GWL_EXSTYLE: {
        const DWORD old = w->exStyle;
        w->exStyle = static_cast<DWORD>(newLong);
        return static_cast<LONG>(old);
    }
    case GWL_USERDATA: {
        const LONG_PTR old = w->userData;
        // The 32-bit value is sign-extended: -1 fills all the bits of the wider field.
        w->userData = newLong;
        return static_cast<LONG>(old);
    }
    default:
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    Window* w = FindWindow(window);
    if (!w)
        return FALSE;
    w->text = text ? text : "";
    // The title of a top-level window is the host's to show. A child has no host window, so a
    // repaint is requested through its parent.
    if (w->IsTopLevel() && host::HasHostWindow(window))
        host::SetHostWindowTitle(window, w->text.c_str());
    else if (Window* p = FindWindow(w->parent))
        host::RequestRepaint(p->handle);
    return TRUE;
}

int GetWindowTextA(HWND window, LPSTR text, int maxCount) {
    const Window* w = FindWindow(window);
    if (!w || !text || maxCount <= 0)
        return 0;
    // One place is kept for the terminator: "Hello" with maxCount 4 copies 3 characters, gives
    // "Hel" and returns 3. The zero counts are turned away above, so there is room for the
    // terminator.
    const int n = std::min<int>(static_cast<int>(w->text.size()), maxCount - 1);
    std::memcpy(text, w->text.data(), static_cast<size_t>(n));
    text[n] = '\0';
    return n;
}

// [SECTION] Geometry
BOOL GetWindowRect(HWND window, LPRECT rect) {
    const Window* w = FindWindow(window);
    if (!w || !rect)
        return FALSE;
    *rect = w->rect;
    // A child's rectangle is relative to its parent's client area. With the parent at (100, 50)
    // under a menu bar of 20, a child at (10, 10) comes out at (110, 80).
    if (!w->IsTopLevel()) {
        POINT origin{0, 0};
        ClientToScreen(w->parent, &origin);
        rect->left += origin.x;
        rect->right += origin.x;
        rect->top += origin.y;
        rect->bottom += origin.y;
    }
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
    const Window* w = FindWindow(window);
    if (!w || !rect)
        return FALSE;
    const SIZE s = ClientSize(*w);
    *rect = {0, 0, s.cx, s.cy};
    return TRUE;
}

// Turns a wanted client rectangle into a window rectangle: (0, 0, 640, 460) with a menu bar of 20
// gets top -20, which is 480 high. The style makes no difference.
BOOL AdjustWindowRect(LPRECT rect, DWORD /*style*/, BOOL menu) {
    if (!rect)
        return FALSE;
    // The frame and caption are the window manager's, outside the window's
    // rectangle; only the menu bar adds to it.
    if (menu)
        rect->top -= host::MenuBarHeight();
    return TRUE;
}

// Climbs from child to parent, adding each offset on the way. The menu bar is added once, at the
// top-level window, as children are placed below it already.
BOOL ClientToScreen(HWND window, LPPOINT point) {
    const Window* w = FindWindow(window);
    if (!w || !point)
        return FALSE;
    if (w->IsTopLevel()) {
        point->x += w->rect.left;
        point->y += w->rect.top + MenuBarHeightOf(*w);
        return TRUE;
    }
    point->x += w->rect.left;
    point->y += w->rect.top;
    return ClientToScreen(w->parent, point);
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
    if (!FindWindow(window) || !point)
        return FALSE;
    // Finds where the client origin lies on the screen and subtracts it: with the origin at (110,
    // 80), the screen point (115, 90) becomes (5, 10).
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect)
        return FALSE;
    *rect = {left, top, right, bottom};
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND /*insertAfter*/, int x, int y, int cx, int cy, UINT flags) {
    Window* w = FindWindow(window);
    if (!w) {
        SetLastError(kErrorInvalidWindowHandle);
        return FALSE;
    }
    // Parts that the flags exclude keep their present values. Moving (10, 10, 110, 60) to (50, 20)
    // first gives (50, 20, 150, 70), and a size of 200 by 80 then makes it (50, 20, 250, 100).
    // Negative sizes count as 0.
    RECT rect = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        const LONG width = rect.right - rect.left;
        const LONG height = rect.bottom - rect.top;
        rect = {x, y, x + width, y + height};
    }
    if (!(flags & SWP_NOSIZE)) {
        rect.right = rect.left + std::max(0, cx);
        rect.bottom = rect.top + std::max(0, cy);
    }
    if (flags & SWP_FRAMECHANGED) {
        RECT calc = rect;
        SendMessageA(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&calc));
        w = FindWindow(window);
        if (!w)
            return TRUE;
    }
    // Placing a window explicitly ends its maximised state, as a move of the
    // frame would.
    if (!(flags & SWP_NOSIZE) && w->maximized && !w->minimized) {
        w->maximized = false;
        w->style &= ~WS_MAXIMIZE;
    }
    // The handlers run in here may destroy the window, so what follows passes the handle on and
    // leaves the lookup to ShowWindow.
    ApplyWindowRect(*w, rect, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, false);
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(window, SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(window, SW_HIDE);
    return TRUE;
}

// [SECTION] Showing, minimising, maximising
namespace rd::win32 {
namespace {

void Minimize(Window& w, bool fromHost) {
    if (w.minimized)
        return;
    // A maximised window already has its normal rectangle saved; storing the present one would
    // lose it. `rect` itself is not changed by minimising, so restoring can go straight back to
    // it.
    if (!w.maximized)
        w.restoredRect = w.rect;
    w.minimized = true;
    w.style |= WS_MINIMIZE;
    if (!fromHost && host::HasHostWindow(w.handle))
        host::SetHostWindowState(w.handle, SW_MINIMIZE);
    SendMessageA(w.handle, WM_SIZE, SIZE_MINIMIZED, 0);
}

void Maximize(Window& w, const RECT* target, bool fromHost) {
    // A window minimised from maximised has both flags set and passes this test, so that it can be
    // brought back up.
    if (w.maximized && !w.minimized)
        return;
    // If the window is minimised, restoredRect was settled before or during Minimize and must not
    // be overwritten.
    if (!w.minimized && !w.maximized)
        w.restoredRect = w.rect;
    w.minimized = false;
    w.maximized = true;
    w.style = (w.style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    // The host passes the rectangle it has already given the window; for a request from the
    // program the host is asked for one.
    const RECT rect = target ? *target : host::MaximizedRect(w.handle);
    if (!fromHost && host::HasHostWindow(w.handle))
        host::SetHostWindowState(w.handle, SW_SHOWMAXIMIZED);
    const HWND h = w.handle;
    const bool moved = rect.left != w.rect.left || rect.top != w.rect.top;
    w.rect = rect;
    if (!fromHost && host::HasHostWindow(h))
        host::SetHostWindowRect(h, rect);
    if (moved)
        SendMessageA(h, WM_MOVE, 0, MoveParam(w));
    // Sent even when the size happens to be the same, because the kind of size has changed.
    if (IsWindow(h))
        SendMessageA(h, WM_SIZE, SIZE_MAXIMIZED, SizeParam(w));
}

void Restore(Window& w, const RECT* target, bool fromHost) {
    const HWND h = w.handle;
    // Undoes one state at a time: a window minimised from maximised takes one call to become
    // maximised again and a second to return to restoredRect.
    if (w.minimized) {
        w.minimized = false;
        w.style &= ~WS_MINIMIZE;
        if (!fromHost && host::HasHostWindow(h))
            host::SetHostWindowState(h, SW_RESTORE);
        if (w.maximized) {
            // A window minimised from maximised comes back maximised.
            SendMessageA(h, WM_SIZE, SIZE_MAXIMIZED, SizeParam(w));
            return;
        }
        // Without a target the rectangle is right already, as Minimize left it alone.
        if (target)
            w.rect = *target;
        SendMessageA(h, WM_SIZE, SIZE_RESTORED, SizeParam(w));
        return;
    }
    // A window in its normal state gets no message, so SW_SHOWNORMAL can call this without
    // checking first.
    if (!w.maximized)
        return;
    w.maximized = false;
    w.style &= ~WS_MAXIMIZE;
    const RECT rect = target ? *target : w.restoredRect;
    const bool moved = rect.left != w.rect.left || rect.top != w.rect.top;
    w.rect = rect;
    if (!fromHost && host::HasHostWindow(h)) {
        host::SetHostWindowState(h, SW_RESTORE);
        host::SetHostWindowRect(h, rect);
    }
    if (moved)
        SendMessageA(h, WM_MOVE, 0, MoveParam(w));
    if (IsWindow(h))
        SendMessageA(h, WM_SIZE, SIZE_RESTORED, SizeParam(w));
}

} // namespace
} // namespace rd::win32

BOOL ShowWindow(HWND window, int command) {
    Window* w = FindWindow(window);
    if (!w)
        return FALSE;
    // The return value tells whether the window was visible before, not whether the call
    // succeeded, so it is taken before anything changes.
    const BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    switch (command) {
    case SW_HIDE:
        if (wasVisible) {
            w->style &= ~WS_VISIBLE;
            if (w->IsTopLevel() && host::HasHostWindow(window))
                host::SetHostWindowVisible(window, false);
            SendMessageA(window, WM_SHOWWINDOW, FALSE, 0);
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        Minimize(*w, false);
        break;
    case SW_SHOWMAXIMIZED:
        // A hidden window goes through the ordinary showing first, with its activation, and is
        // then maximised. The handlers on the way may destroy it, hence the new lookup.
        if (!wasVisible)
            ShowWindow(window, SW_SHOW);
        if ((w = FindWindow(window)))
            Maximize(*w, nullptr, false);
        break;
    case SW_RESTORE:
        Restore(*w, nullptr, false);
        break;
    default: // SW_SHOW, SW_SHOWNORMAL and the others that show
        if (!wasVisible) {
            w->style |= WS_VISIBLE;
            if (w->IsTopLevel() && host::HasHostWindow(window))
                host::SetHostWindowVisible(window, true);
            SendMessageA(window, WM_SHOWWINDOW, TRUE, 0);
            // Painting, size limits and activation belong to the change from hidden to visible;
            // showing a window that is visible already does not activate it again.
            if ((w = FindWindow(window)) && w->IsTopLevel()) {
                w->needsPaint = true;
                UpdateMinimumSize(*w);
                if ((w = FindWindow(window)))
                    Activate(*w);
            }
        }
        if (command == SW_SHOWNORMAL && (w = FindWindow(window)))
            Restore(*w, nullptr, false);
        break;
    }
    return wasVisible;
}

BOOL IsIconic(HWND window) {
    const Window* w = FindWindow(window);
    return w && w->minimized;
}
// A window minimised from maximised keeps its `maximized` flag so that Restore can bring it back,
// but does not count as zoomed meanwhile.
BOOL IsZoomed(HWND window) {
    const Window* w = FindWindow(window);
    return w && w->maximized && !w->minimized;
}

// For a top-level window this is its owner, as both share one field.
HWND GetParent(HWND window) {
    const Window* w = FindWindow(window);
    return w ? w->parent : nullptr;
}
HWND GetFocus() {
    return Records().focus;
}
HWND SetFocus(HWND window) {
    const HWND old = Records().focus;
    // A handle that is null or unknown leaves the focus where it was.
    if (FindWindow(window))
        Records().focus = window;
    return old;
}
int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CMONITORS:
        return host::DisplayCount();
    case SM_CXSCREEN: {
        const RECT r = host::DesktopRect();
        return host::DisplayCount() > 0 ? static_cast<int>(r.right - r.left) : 0;
    }
    case SM_CYSCREEN: {
        const RECT r = host::DesktopRect();
        return host::DisplayCount() > 0 ? static_cast<int>(r.bottom - r.top) : 0;
    }
    default:
        return 0;
    }
}

HWND GetForegroundWindow() {
    return Records().active;
}

BOOL InvalidateRect(HWND window, const RECT* /*rect*/, BOOL /*erase*/) {
    // A null handle stands for every top-level window.
    if (!window) {
        for (HWND h : TopLevelWindows())
            InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    Window* w = FindWindow(window);
    if (!w)
        return FALSE;
    // Painting is tracked for a whole top-level window, so a child passes the request up to the
    // one that contains it. If the chain of parents is broken the loop ends with null and nothing
    // is marked.
    while (w && !w->IsTopLevel())
        w = FindWindow(w->parent);
    if (w) {
        w->needsPaint = true;
        host::RequestRepaint(w->handle);
    }
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* /*rect*/) {
    Window* w = FindWindow(window);
    if (!w)
        return FALSE;
    w->needsPaint = false;
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    Window* w = FindWindow(window);
    if (!w)
        return FALSE;
    // Paints at once instead of waiting for the message loop. A hidden window keeps its mark.
    // InvalidateRect marks top-level windows, so calling this on a child does not paint its
    // parent.
    if (w->needsPaint && (w->style & WS_VISIBLE))
        SendMessageA(window, WM_PAINT, 0, 0);
    return TRUE;
}

// [SECTION] The host's window actions
namespace rd::win32 {

// The host has already made the change here and in the next two functions, so fromHost is true:
// the record and the messages follow, and nothing is sent back to the host.
void HostMinimize(HWND window) {
    if (Window* w = FindWindow(window))
        Minimize(*w, true);
}
void HostMaximize(HWND window, const RECT& rect) {
    if (Window* w = FindWindow(window))
        Maximize(*w, &rect, true);
}
void HostRestore(HWND window, const RECT* rect) {
    if (Window* w = FindWindow(window))
        Restore(*w, rect, true);
}
void HostMoved(HWND window, int x, int y) {
    Window* w = FindWindow(window);
    // While minimised, `rect` is what the window returns to, and a position reported then would
    // overwrite it.
    if (!w || w->minimized)
        return;
    RECT rect = w->rect;
    // The far edges shift first, while rect.left and rect.top still hold the old position: moving
    // left from 10 to 30 takes right from 110 to 130.
    rect.right += x - rect.left;
    rect.bottom += y - rect.top;
    rect.left = x;
    rect.top = y;
    ApplyWindowRect(*w, rect, SIZE_RESTORED, true);
}
void HostFullscreenResized(HWND window, int width, int height) {
    Window* w = FindWindow(window);
    if (!w)
        return;
    RECT rect = w->rect;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    ApplyWindowRect(*w, rect, SIZE_RESTORED, true);
}
void HostClose(HWND window) {
    // A disabled window (the owner of a modal dialog) takes no input.
    const Window* w = FindWindow(window);
    // Sent as the close box's command and not as a direct destruction, so the program can step in
    // at WM_SYSCOMMAND or WM_CLOSE, for instance to ask about unsaved work.
    if (w && !(w->style & WS_DISABLED))
        SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}
void HostEndSession() {
    // Open dialogs are cancelled (each modal loop ends as its dialog's
    // Cancel would end it); the program's own windows then get the close
    // box's command, posted, so that it arrives once the loops have
    // returned and the owners take input again. Asked again while the close
    // is under way, it finds no window left to close.
    for (HWND dialog : std::vector<HWND>(OpenDialogs()))
        HostDialogCancel(dialog);
    for (HWND h : TopLevelWindows()) {
        const Window* w = FindWindow(h);
        if (w && !w->isDialog && !w->destroying && (w->style & WS_VISIBLE))
            PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}
void HostExpose(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
}
void HostActivateApp(bool active) {
    auto& r = Records();
    // Activate sets the same flag when a window is shown, so a host report that follows it does
    // not announce the activation twice.
    if (r.appActive == active)
        return;
    r.appActive = active;
    if (!active) {
        // The keyboard went elsewhere: an open menu closes, and an Alt
        // held as it went is no longer pressed alone.
        EndMenuLoop();
        ForgetKeyAlone();
    }
    for (HWND h : TopLevelWindows())
        SendMessageA(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// Copies the state out, so the host needs no access to the record. On failure `facts` is left
// untouched.
bool HostFactsOf(HWND window, HostWindowFacts* facts) {
    const Window* w = FindWindow(window);
    if (!w || !facts)
        return false;
    facts->rect = w->rect;
    facts->visible = (w->style & WS_VISIBLE) != 0;
    facts->disabled = (w->style & WS_DISABLED) != 0;
    facts->minimized = w->minimized;
    facts->maximized = w->maximized;
    facts->dialog = w->isDialog;
    facts->hasMenu = w->IsTopLevel() && w->menu != nullptr;
    facts->menuBarHeight = MenuBarHeightOf(*w);
    return true;
}

// The dialog opened last takes the keys ahead of the active window. If neither is there, the first
// visible window in creation order gets them, and null means there is nowhere to send them.
HWND KeyboardTarget() {
    if (!OpenDialogs().empty() && IsWindow(OpenDialogs().back()))
        return OpenDialogs().back();
    if (IsWindow(Records().active))
        return Records().active;
    for (HWND h : TopLevelWindows()) {
        if (FindWindow(h)->style & WS_VISIBLE)
            return h;
    }
    return nullptr;
}

} // namespace rd::win32

// [SECTION] Default handling
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindow(window);
    if (!w)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    // Closing passes through SC_CLOSE, WM_CLOSE and DestroyWindow in turn, and a procedure that
    // handles either message itself stops the chain there.
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are reserved by the platform and masked off, so 0xF062 is still taken
        // as SC_CLOSE (0xF060).
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(window, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(window, SW_SHOWMAXIMIZED);
            return 0;
        case SC_RESTORE:
            ShowWindow(window, SW_RESTORE);
            return 0;
        case SC_KEYMENU:
            // The menu bar by the keyboard: lParam 0 (Alt or F10 alone)
            // highlights its first title, a character opens the popup
            // whose mnemonic it is.
            EnterMenuByKey(window, static_cast<char>(lParam & 0xFF));
            return 0;
        default:
            return 0;
        }
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is set while Alt is held. It must be tested because F10 alone also
        // produces system key messages.
        if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (1 << 29)))
            SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP:
        // Alt or F10 pressed and released with no other key between them
        // enters the menu bar.
        if ((wParam == static_cast<WPARAM>(VK_MENU) || wParam == static_cast<WPARAM>(VK_F10)) &&
            KeyReleasedAlone(static_cast<int>(wParam)))
            SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCHAR:
        // Alt+letter that no accelerator took: the popup with that mnemonic.
        if (lParam & (1 << 29))
            SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_NCHITTEST: {
        // The casts to SHORT restore the sign: on a monitor left of the main one, the word 0xFFF6
        // means -10 and not 65526.
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        RECT r{};
        GetWindowRect(window, &r);
        if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom)
            return kHitNowhere;
        // The top strip as high as the menu bar belongs to the menu. With the window at y 50 and a
        // bar of 20, rows 50 to 69 are menu and row 70 is client.
        return (p.y < r.top + MenuBarHeightOf(*w)) ? kHitMenu : HTCLIENT;
    }
    case WM_SETCURSOR:
        // Over the client area the class cursor is set and TRUE reports it as done. Elsewhere, or
        // for a class without a cursor, FALSE leaves the choice open.
        if (LOWORD(lParam) == HTCLIENT && w->classCursor) {
            SetCursor(w->classCursor);
            return TRUE;
        }
        return FALSE;
    case WM_PAINT:
        // A procedure that draws nothing must still clear the mark, or the next UpdateWindow would
        // send WM_PAINT again.
        w->needsPaint = false;
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

// The program is the one module; its handle stands for the executable whose
// resources the loaders search.
HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // The variable's address serves as a handle that is unique and not null; its value is not
    // used. Any module name, even the program's own, is answered with an error.
    static int programModule;
    if (moduleName) {
        SetLastError(126); // ERROR_MOD_NOT_FOUND
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&programModule);
}

// Keyboard and mouse: the asynchronous key state, key and mouse messages from
// the host's events, the cursor position, the cursor shape and clipping, and
// the border drag (WM_ENTERSIZEMOVE, the sizes on the way, WM_EXITSIZEMOVE).
#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "platform/host/host_windows.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window_internal.h"

namespace rd::win32 {

namespace {

// Turns the host's key, mouse and border-drag events into window messages and answers the
// program's queries about them, all from one shared state. A host event updates that state first
// and then posts or sends its message, so a handler already sees the new state. Keys are held
// twice: once as the host reports them, and once as the program reads the key messages. Handlers
// of sent messages may destroy the window, so the handle is looked up again after such a send
// before the window is used further.
struct InputState {
    std::array<bool, 256> held{};
    // The key state as of the key messages read from the queue so far:
    // GetKeyState answers from it, as on the platform.
    std::array<bool, 256> heldAsRead{};
    std::array<bool, 256> toggled{};
    POINT cursor{0, 0};
    HCURSOR cursorShape = nullptr;
    bool cursorShapeSet = false;
    int showCount = 0;
    HWND sizing = nullptr;
    int lastPressed = 0; // the last key that went down, as read
};
InputState& Input() {
    static InputState state;
    return state;
}

// Guards the 256-entry tables. 0 is refused too, which lets lastPressed use it for "no key".
bool ValidKey(int vk) {
    return vk > 0 && vk < 256;
}

// The scan codes of the keys the program uses, for the key messages' lParam.
int ScanCode(int vk) {
    switch (vk) {
    case VK_ESCAPE:
        return 0x01;
    case VK_RETURN:
        return 0x1C;
    case VK_MENU:
        return 0x38;
    case VK_SPACE:
        return 0x39;
    case VK_F2:
        return 0x3C;
    case VK_UP:
        return 0x48;
    case VK_LEFT:
        return 0x4B;
    case VK_RIGHT:
        return 0x4D;
    case VK_DOWN:
        return 0x50;
    default:
        return 0;
    }
}

// Visible needs a count of at least 0 and a shape that was not set to null. Until the first
// SetCursor call the null shape does not hide the cursor.
void ApplyCursorVisibility() {
    auto& s = Input();
    const bool visible = s.showCount >= 0 && (!s.cursorShapeSet || s.cursorShape);
    host::ShowSystemCursor(visible);
}

} // namespace

void SetKeyHeld(int vk, bool held) {
    if (!ValidKey(vk))
        return;
    auto& s = Input();
    // Only the change from up to down flips the toggle, so auto-repeat of a held key leaves it
    // alone.
    if (held && !s.held[vk])
        s.toggled[vk] = !s.toggled[vk];
    s.held[vk] = held;
}

bool IsKeyHeld(int vk) {
    return ValidKey(vk) && Input().held[vk];
}

void KeyMessageRead(const MSG& msg) {
    const int vk = static_cast<int>(msg.wParam);
    if (!ValidKey(vk))
        return;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        Input().heldAsRead[vk] = true;
        // A repeat must not count as a new press: with Alt held and F2 pressed after it, a
        // repeated Alt would otherwise make Alt the last key again.
        if (!(msg.lParam & (1L << 30))) // not a repeat
            Input().lastPressed = vk;
    } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP)
        Input().heldAsRead[vk] = false;
}

// True while no other key's first press has been read since this key's own: Alt down, F2 down, Alt
// up gives false for Alt.
bool KeyReleasedAlone(int vk) {
    return ValidKey(vk) && Input().lastPressed == vk;
}

void ForgetKeyAlone() {
    Input().lastPressed = 0;
}

void ResetKeyState() {
    Input().lastPressed = 0;
    Input().held = {};
    Input().heldAsRead = {};
    Input().toggled = {};
}

void SetCursorScreenPosition(int x, int y) {
    Input().cursor = {x, y};
}

void HostKey(HWND target, int vk, bool down) {
    if (!ValidKey(vk))
        return;
    // Taken before SetKeyHeld overwrites it, as it becomes the previous-state bit (30) of lParam.
    const bool wasHeld = Input().held[vk];
    SetKeyHeld(vk, down);
    if (!target)
        return;
    // Read after the update, so releasing Alt finds it already up; the last case of the system
    // test below covers that release.
    const bool alt = Input().held[VK_MENU];
    const bool control = Input().held[VK_CONTROL];
    // Alt held (without Control), or F10, makes the system key messages.
    const bool system = (alt && !control) || vk == VK_F10 || (vk == VK_MENU && !down);
    UINT message = 0;
    if (down)
        message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
    else
        message = system ? WM_SYSKEYUP : WM_KEYUP;
    // Repeat count 1, scan code from bit 16. Escape gives 0x00010001 on its first press,
    // 0x40010001 on a repeat and 0xC0010001 on release.
    LPARAM lParam = 1 | (static_cast<LPARAM>(ScanCode(vk)) << 16);
    if (alt)
        lParam |= 1L << 29;
    if (wasHeld)
        lParam |= 1L << 30;
    if (!down)
        lParam |= 1L << 31;
    // Going through DWORD keeps just the low 32 bits, so bit 31 is not extended into a wider
    // LPARAM.
    PostMessageA(target, message, static_cast<WPARAM>(vk),
                 static_cast<LPARAM>(static_cast<DWORD>(lParam)));
}

namespace {
WPARAM MouseButtonFlags() {
    return (Input().held[VK_LBUTTON] ? MK_LBUTTON : 0) |
           (Input().held[VK_RBUTTON] ? MK_RBUTTON : 0);
}
} // namespace

void HostMouseMove(HWND window, int clientX, int clientY) {
    if (!IsWindow(window))
        return;
    POINT p{clientX, clientY};
    ClientToScreen(window, &p);
    Input().cursor = p;
    // Sent, not posted, because the answer decides whether the move is a client-area one.
    // WM_SETCURSOR goes out for any hit, WM_MOUSEMOVE for HTCLIENT alone.
    const LRESULT hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    if (!IsWindow(window))
        return;
    SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(hit, WM_MOUSEMOVE));
    if (hit == HTCLIENT && IsWindow(window))
        PostMessageA(window, WM_MOUSEMOVE, MouseButtonFlags(), MAKELPARAM(clientX, clientY));
}

void HostMouseButton(HWND window, int button, bool down) {
    if (button != VK_LBUTTON && button != VK_RBUTTON)
        return;
    // Recorded before the window check, so a release counts even when the window is gone, and
    // before the flags are built: a press carries its own button's flag, a release does not.
    SetKeyHeld(button, down);
    if (!IsWindow(window))
        return;
    POINT p = Input().cursor;
    ScreenToClient(window, &p);
    const UINT message = button == VK_LBUTTON ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                                              : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
    PostMessageA(window, message, MouseButtonFlags(), MAKELPARAM(p.x, p.y));
}

// The wheel's message carries screen coordinates.
void HostMouseWheel(HWND window, int notches) {
    if (!IsWindow(window) || notches == 0)
        return;
    const POINT p = Input().cursor;
    // The signed distance sits in the high word; the WORD cast keeps its two's complement, so -1
    // notch becomes -120, or 0xFF88.
    const WPARAM wParam =
        MouseButtonFlags() | (static_cast<WPARAM>(static_cast<WORD>(notches * WHEEL_DELTA)) << 16);
    PostMessageA(window, WM_MOUSEWHEEL, wParam, MAKELPARAM(p.x, p.y));
}

// [SECTION] Border drag
void HostResizeStep(HWND window, int width, int height) {
    Window* w = FindWindow(window);
    if (!w)
        return;
    // The first step for a window begins the drag, after ending one still open on another window.
    if (Input().sizing != window) {
        if (Input().sizing)
            HostResizeEnd(Input().sizing);
        // Set before the messages go out, so HostIsSizing is already true in their handlers.
        Input().sizing = window;
        SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
        if (!(w = FindWindow(window)))
            return;
        // The minimum starts at zero, so a handler that leaves it alone imposes no limit. It is
        // asked for once per drag and clamps this first step here; the host gets it for the rest.
        MINMAXINFO info{};
        info.ptMaxTrackSize = {32767, 32767};
        SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        if (!(w = FindWindow(window)))
            return;
        host::SetHostMinimumSize(window, info.ptMinTrackSize.x, info.ptMinTrackSize.y);
        width = std::max<int>(width, info.ptMinTrackSize.x);
        height = std::max<int>(height, info.ptMinTrackSize.y);
    }
    // Dragging a border ends the maximized state, in both the flag and the style bit.
    if (w->maximized) {
        w->maximized = false;
        w->style &= ~WS_MAXIMIZE;
    }
    RECT rect = w->rect;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    ApplyWindowRect(*w, rect, SIZE_RESTORED, true);
}

void HostResizeEnd(HWND window) {
    if (Input().sizing != window)
        return;
    // Cleared first, so the WM_EXITSIZEMOVE handler finds no drag running, and cleared even if the
    // window no longer exists.
    Input().sizing = nullptr;
    if (IsWindow(window))
        SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
}

bool HostIsSizing(HWND window) {
    // With no drag running `sizing` is null, so a null window would match without the second test.
    return Input().sizing == window && window;
}

} // namespace rd::win32

using namespace rd::win32;
namespace host = rd::host;

SHORT GetAsyncKeyState(int virtualKey) {
    return IsKeyHeld(virtualKey) ? static_cast<SHORT>(0x8000) : static_cast<SHORT>(0);
}

SHORT GetKeyState(int virtualKey) {
    if (!ValidKey(virtualKey))
        return 0;
    // The high bit means held and makes the result negative; bit 0 is the toggle. A key both held
    // and toggled gives 0x8001.
    int state = Input().heldAsRead[virtualKey] ? 0x8000 : 0;
    if (Input().toggled[virtualKey])
        state |= 1;
    return static_cast<SHORT>(state);
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point)
        return FALSE;
    // The stored position serves only when the host cannot give the pointer's global one.
    if (!host::GlobalCursorPosition(point))
        *point = Input().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    Input().cursor = {x, y};
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& s = Input();
    const HCURSOR previous = s.cursorShape;
    // The first call counts as a change even for a null cursor.
    const bool changed = !s.cursorShapeSet || cursor != s.cursorShape;
    s.cursorShape = cursor;
    s.cursorShapeSet = true;
    if (changed && cursor) {
        CursorImageData image;
        if (CursorImage(cursor, &image) && !image.argb.empty())
            host::SetSystemCursorImage(image.argb.data(), image.width, image.height, image.hotX,
                                       image.hotY);
        else
            host::SetDefaultSystemCursor();
    }
    // Needed for a null cursor too: it skips the image above and is hidden here.
    ApplyCursorVisibility();
    return previous;
}

int ShowCursor(BOOL show) {
    // Calls nest: two hides take the count from 0 to -2, and it takes two shows to make the cursor
    // visible again.
    Input().showCount += show ? 1 : -1;
    ApplyCursorVisibility();
    return Input().showCount;
}

BOOL ClipCursor(const RECT* rect) {
    // The host can keep the pointer inside a window, not inside any
    // rectangle: a clip rectangle grabs the pointer for the window it covers.
    HWND target = nullptr;
    if (rect) {
        for (HWND h : TopLevelWindows()) {
            RECT r{};
            GetWindowRect(h, &r);
            const LONG cx = (rect->left + rect->right) / 2;
            const LONG cy = (rect->top + rect->bottom) / 2;
            // The rectangle's centre picks the window, the first match in creation order: 100..500
            // by 50..350 tests the point (300, 200).
            if (cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom) {
                target = h;
                break;
            }
        }
    }
    // Goes over every top-level window so that a previous grab is released; with a null rectangle
    // no window matches and all are let go.
    for (HWND h : TopLevelWindows())
        host::SetHostMouseGrab(h, h == target);
    return TRUE;
}

// The message queue of the one thread: SendMessageA calls the procedure at
// once (re-entrant), PostMessageA queues first-in first-out, WM_QUIT comes
// when nothing posted is left, WM_PAINT is made up for windows that need
// painting when nothing else is there. The host's events are pumped at every
// look at the queue; GetMessageA waits for them without using the processor.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <thread>

#include "platform/host/host_driver.h"
#include "platform/host/host_windows.h"
#include "platform/win32/window_internal.h"

namespace rd::win32 {

namespace {

constexpr DWORD kErrorInvalidWindowHandle = 1400;

struct Queue {
    std::deque<MSG> posted;
    bool quitPosted = false;
    int quitCode = 0;
};
Queue& MessageQueue() {
    static Queue queue;
    return queue;
}

DWORD NowMs() {
    using namespace std::chrono;
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool InRange(UINT message, UINT filterMin, UINT filterMax) {
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message >= filterMin && message <= filterMax;
}

bool IsOrIsChildOf(HWND window, HWND filter) {
    for (HWND h = window; h; h = GetParent(h)) {
        if (h == filter)
            return true;
        const Window* w = FindWindow(h);
        if (!w || w->IsTopLevel())
            break;
    }
    return false;
}

bool Matches(const MSG& m, HWND filter, UINT filterMin, UINT filterMax) {
    if (!InRange(m.message, filterMin, filterMax))
        return false;
    return !filter || IsOrIsChildOf(m.hwnd, filter);
}

MSG Make(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = NowMs();
    GetCursorPos(&m.pt);
    return m;
}

bool Take(MSG* out, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    auto& q = MessageQueue();
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (it->message >= WM_KEYDOWN && it->message <= WM_SYSCHAR && MenuLoopOwns(it->hwnd)) {
            // A running menu loop reads its window's keys first, as the
            // platform's modal menu loop does: they never reach the
            // program's own loop. What the key does may post messages, so
            // the look starts again.
            const MSG key = *it;
            q.posted.erase(it);
            KeyMessageRead(key);
            MenuLoopKey(key);
            return Take(out, filter, filterMin, filterMax, remove);
        }
        if (Matches(*it, filter, filterMin, filterMax)) {
            *out = *it;
            if (remove) {
                q.posted.erase(it);
                KeyMessageRead(*out);
            }
            return true;
        }
    }
    if (q.quitPosted && InRange(WM_QUIT, filterMin, filterMax)) {
        *out = Make(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (remove)
            q.quitPosted = false;
        return true;
    }
    if (InRange(WM_PAINT, filterMin, filterMax)) {
        for (HWND h : TopLevelWindows()) {
            const Window* w = FindWindow(h);
            if (w->needsPaint && (w->style & WS_VISIBLE) && !w->minimized &&
                (!filter || filter == h)) {
                // Paint messages stay until the window is validated.
                *out = Make(h, WM_PAINT, 0, 0);
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool HasPostedMessages() {
    return !MessageQueue().posted.empty() || MessageQueue().quitPosted;
}

// Waits for a message that passes the filter; the modal loops of dialogs use
// it as GetMessageA does.
//
// The host's events reach window procedures as sent messages during the
// pumps of the wait (the end of a drag, of a menu loop, a restore). As on
// the platform, where a sent message handled inside GetMessageA lets the
// caller's loop look at its state again, the wait then ends with WM_NULL:
// a loop that waited because it was paused sees at once that it no longer
// is.
bool WaitMessage(MSG* msg, HWND filter, UINT filterMin, UINT filterMax) {
    const DWORD start = NowMs();
    const std::uint64_t calls = ProcedureCalls();
    for (;;) {
        host::PumpEvents(false);
        if (Take(msg, filter, filterMin, filterMax, true))
            return true;
        if (ProcedureCalls() != calls && InRange(WM_NULL, filterMin, filterMax)) {
            *msg = Make(nullptr, WM_NULL, 0, 0);
            return true;
        }
        const host::HostDriver& running = host::CurrentHost();
        if (running.QueueDry && running.QueueDry())
            continue;
        const int idleLimit = running.IdleTimeoutMs ? running.IdleTimeoutMs() : -1;
        if (idleLimit >= 0 && static_cast<int>(NowMs() - start) > idleLimit) {
            std::fprintf(stderr,
                         "%s host: the program waits for messages, the queue is empty and "
                         "the script has nothing left that could wake it (waited %d ms)\n",
                         running.name, idleLimit);
            std::abort();
        }
        host::PumpEvents(true, 50);
    }
}

} // namespace rd::win32

using namespace rd::win32;
namespace host = rd::host;

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!FindWindow(window)) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    return CallWindowProcedure(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !IsWindow(window)) {
        SetLastError(kErrorInvalidWindowHandle);
        return FALSE;
    }
    MessageQueue().posted.push_back(Make(window, message, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    MessageQueue().quitPosted = true;
    MessageQueue().quitCode = exitCode;
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    if (!msg)
        return FALSE;
    const bool remove = (removeMessage & PM_REMOVE) != 0;
    FreeDestroyedWindows();
    host::PumpEvents(false);
    if (Take(msg, window, filterMin, filterMax, remove))
        return TRUE;
    const auto queueDry = host::CurrentHost().QueueDry;
    if (queueDry && queueDry() && Take(msg, window, filterMin, filterMax, remove))
        return TRUE;
    return FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg)
        return -1;
    FreeDestroyedWindows();
    WaitMessage(msg, window, filterMin, filterMax);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg)
        return FALSE;
    const bool down = msg->message == WM_KEYDOWN;
    const bool sysDown = msg->message == WM_SYSKEYDOWN;
    if (!down && !sysDown)
        return (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) ? TRUE : FALSE;
    const int vk = static_cast<int>(msg->wParam);
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    int ch = 0;
    if (vk >= 'A' && vk <= 'Z')
        ch = shift ? vk : vk - 'A' + 'a';
    else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE ||
             vk == VK_BACK || vk == VK_TAB)
        ch = vk;
    if (ch && !(GetKeyState(VK_CONTROL) & 0x8000))
        MessageQueue().posted.push_back(
            Make(msg->hwnd, sysDown ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(ch), msg->lParam));
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd || !FindWindow(msg->hwnd))
        return 0;
    const LRESULT result = CallWindowProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    // A procedure that leaves WM_PAINT to nobody would get it again at once.
    if (msg->message == WM_PAINT)
        ValidateRect(msg->hwnd, nullptr);
    return result;
}

void Sleep(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

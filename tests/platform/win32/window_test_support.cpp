/*
 * Runs real message loops over test windows and records what their procedure receives. RunLoop and
 * Drain take messages from the queue and pass them through Dispatch, which lets RecordingProc tell
 * a posted message from a sent one. Log is shared by all windows, and the query functions filter
 * it. The fixture resets the host, the log and the reaction around each test.
 */
#include "window_test_support.h"

namespace rd::test {

namespace {
Reaction g_reaction;
// The message RunLoop or Drain is dispatching, until the procedure gets it:
// what the procedure is sent while handling it counts as sent.
const MSG* g_dispatching = nullptr;

// The pointer is cleared afterwards too: a message bound for another procedure is not claimed by
// RecordingProc, and the pointer would outlive the caller's MSG.
LRESULT Dispatch(const MSG& msg) {
    g_dispatching = &msg;
    const LRESULT result = DispatchMessageA(&msg);
    g_dispatching = nullptr;
    return result;
}
} // namespace

std::vector<Received>& Log() {
    static std::vector<Received> log;
    return log;
}

void SetReaction(Reaction reaction) {
    g_reaction = std::move(reaction);
}

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool posted = g_dispatching && g_dispatching->hwnd == window &&
                        g_dispatching->message == message && g_dispatching->wParam == wParam &&
                        g_dispatching->lParam == lParam;
    if (posted)
        g_dispatching = nullptr;
    // Logged before it is handled, so messages sent during the handling follow it in the log.
    Log().push_back({window, message, wParam, lParam, posted});
    LRESULT result = 0;
    if (g_reaction && g_reaction(window, message, wParam, lParam, &result))
        return result;
    // Posts no quit message, so destroying a window does not by itself end RunLoop.
    if (message == WM_DESTROY)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterRecordingClass() {
    static bool done = false;
    if (done)
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Test Window";
    // A failure returns from this function with done still false, so the next call tries again.
    ASSERT_NE(RegisterClassA(&wc), 0);
    done = true;
}

HWND CreateMainWindow(int clientWidth, int clientHeight) {
    RegisterRecordingClass();
    RECT rect;
    SetRect(&rect, 0, 0, clientWidth, clientHeight);
    // Grows the wanted client area by the frame and the menu bar; left and top may turn negative,
    // hence the differences below.
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW | WS_VISIBLE, TRUE);
    return CreateWindowExA(0, "Test Window", "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           CW_USEDEFAULT, CW_USEDEFAULT, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr,
                           LoadMenuA(nullptr, MAKEINTRESOURCEA(141)), nullptr, nullptr);
}

// Keeps the log's order, not the order of wanted, and covers all windows.
std::vector<UINT> Sequence(const std::vector<UINT>& wanted) {
    std::vector<UINT> out;
    for (const Received& r : Log()) {
        for (UINT w : wanted) {
            if (r.message == w)
                out.push_back(r.message);
        }
    }
    return out;
}

std::vector<Received> LogOf(HWND window) {
    std::vector<Received> out;
    for (const Received& r : Log())
        if (r.window == window)
            out.push_back(r);
    return out;
}

int Count(UINT message) {
    int n = 0;
    for (const Received& r : Log())
        n += r.message == message ? 1 : 0;
    return n;
}

// Returns WM_QUIT's exit code, or -1 once the script has finished and the queue stays empty for
// three turns. Any message restarts that count. A key taken as an accelerator is neither
// translated nor dispatched.
int RunLoop(HACCEL accelerators, HWND window) {
    MSG msg{};
    int dryTurns = 0;
    while (dryTurns < 3) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            dryTurns = 0;
            if (msg.message == WM_QUIT)
                return static_cast<int>(msg.wParam);
            if (!accelerators || !window || !TranslateAcceleratorA(window, accelerators, &msg)) {
                TranslateMessage(&msg);
                Dispatch(msg);
            }
        } else if (rd::host::ScriptFinished()) {
            ++dryTurns;
        }
    }
    return -1;
}

void Drain() {
    // Dispatched, not just removed: a window that needs painting keeps its
    // WM_PAINT until it is painted.
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        Dispatch(msg);
}

void WindowTest::SetUp() {
    rd::host::ResetHeadless();
    Log().clear();
    SetReaction(nullptr);
    Drain();
}

void WindowTest::TearDown() {
    rd::host::ResetHeadless();
    // Dropped before the windows are destroyed, since a reaction may refer to locals of the
    // finished test.
    SetReaction(nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        // Iterates over a copy because DestroyWindow makes the procedure append to the log. The
        // second pass picks up windows first logged during the first.
        for (const Received& r : std::vector<Received>(Log())) {
            if (IsWindow(r.window) && !GetParent(r.window))
                DestroyWindow(r.window);
        }
    }
    Drain();
    Log().clear();
}

} // namespace rd::test

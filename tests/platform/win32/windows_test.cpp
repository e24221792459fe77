// Windows, the queue, menus, accelerators, styles and window actions on the
// headless host.
#include "window_test_support.h"

#include "platform/host/host.h"
#include "platform/win32/window_internal.h"

namespace {

using namespace rd::test;
using namespace rd::host::script;

// Each test makes a window, acts on it through direct API calls or through a script of user
// actions played by RunLoop, and then checks return values, window state and the recorded
// messages. Log() is shared by every window using the recording procedure, so tests clear it after
// creation or between cases when earlier messages would spoil a count. SetReaction lets a test
// answer chosen messages itself; returning false passes the message on to the default procedure.
// Script steps only take effect while a loop runs, so RunScript comes before RunLoop and the
// checks come after it.
constexpr UINT kPing = WM_USER + 1;
constexpr UINT kNested = WM_USER + 2;
constexpr UINT kPosted = WM_USER + 3;

class Windows : public WindowTest {};

// SendMessageA calls the procedure directly, so kPing's handler is still on the stack when kNested
// arrives. The handler records kPing, posts three messages, gets 41 back from kNested, returns 41
// + 1 = 42 and records kPing again. None of the posted messages may appear in between.
TEST_F(Windows, SendRunsTheHandlerAtOnceAndReEntrantlyWhilePostedMessagesWaitInOrder) {
    const HWND window = CreateMainWindow();
    ASSERT_NE(window, nullptr);
    Log().clear();
    std::vector<UINT> order;
    SetReaction([&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT* result) {
        if (m == kPing) {
            order.push_back(m);
            for (WPARAM i = 0; i < 3; ++i)
                PostMessageA(h, kPosted, i, 0);
            *result = SendMessageA(h, kNested, 0, 0) + 1;
            order.push_back(m);
            return true;
        }
        if (m == kNested || m == kPosted) {
            // The wParam is folded into the recorded value so that posting order shows: 0, 1 and 2
            // become kPosted, kPosted + 0x100 and kPosted + 0x200. kNested is sent with 0 and is
            // recorded unchanged.
            order.push_back(m + static_cast<UINT>(w) * 0x100);
            *result = 41;
            return true;
        }
        return false;
    });
    EXPECT_EQ(SendMessageA(window, kPing, 0, 0), 42);
    EXPECT_EQ(order, (std::vector<UINT>{kPing, kNested, kPing}));
    order.clear();
    // The quit request is made while the three kPosted messages are still queued. The loop must
    // deliver them first and then return the exit code, 7.
    PostQuitMessage(7);
    EXPECT_EQ(RunLoop(), 7); // WM_QUIT only after everything posted before it
    EXPECT_EQ(order, (std::vector<UINT>{kPosted, kPosted + 0x100, kPosted + 0x200}));
}

TEST_F(Windows, PeekWithoutRemovingLeavesTheMessageAndPostingToADeadWindowFails) {
    const HWND window = CreateMainWindow();
    // Messages left over from creation are dispatched first, so that the peeks below meet kPosted
    // and the last one finds an empty queue.
    Drain();
    PostMessageA(window, kPosted, 5, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, kPosted);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(window);
    EXPECT_FALSE(IsWindow(window));
    // A dead handle is reported differently by the two calls: posting returns FALSE, while sending
    // has no failure code and just returns 0.
    EXPECT_FALSE(PostMessageA(window, kPosted, 0, 0));
    EXPECT_EQ(SendMessageA(window, kPosted, 0, 0), 0);
}

TEST_F(Windows, CreationAndDestructionSendThePlatformsMessagesInOrder) {
    const HWND window = CreateMainWindow(320, 240);
    ASSERT_NE(window, nullptr);
    const std::vector<UINT> created{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
                                    WM_SIZE,          WM_MOVE,     WM_SHOWWINDOW};
    // Sequence keeps only the listed kinds, but one kind may arrive more than once. So only the
    // first seven entries are compared, and the size check before that keeps begin() + 7 inside
    // the vector.
    const auto sequence = Sequence(created);
    ASSERT_GE(sequence.size(), created.size());
    EXPECT_EQ(std::vector<UINT>(sequence.begin(), sequence.begin() + 7), created);
    const auto size = std::find_if(Log().begin(), Log().end(),
                                   [](const Received& r) { return r.message == WM_SIZE; });
    EXPECT_EQ(size->wParam, SIZE_RESTORED);
    // WM_SIZE packs the client width in the low word and the height in the high word, so 320 by
    // 240 arrives as 0x00F00140.
    EXPECT_EQ(LOWORD(size->lParam), 320);
    EXPECT_EQ(HIWORD(size->lParam), 240);
    EXPECT_NE(rd::host::SdlWindowOf(window), nullptr);
    EXPECT_NE(rd::host::GlContextOf(window), nullptr);
    Log().clear();
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(Sequence({WM_DESTROY, WM_NCDESTROY}), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(window));
    // Destruction must also cut the link to the host's SDL window, and a second DestroyWindow on
    // the same handle must fail rather than send the messages again.
    EXPECT_EQ(rd::host::SdlWindowOf(window), nullptr);
    EXPECT_FALSE(DestroyWindow(window));
}

// A window destroyed inside a handler keeps its record while that handler
// (and any further up) runs; the message loop frees it at depth 0.
TEST_F(Windows, DestroyedRecordsAreFreedWhenTheLoopIsBackAtDepthZero) {
    const HWND window = CreateMainWindow(320, 240);
    const HWND other = CreateMainWindow(200, 100);
    ASSERT_NE(other, nullptr);
    MSG msg{};
    // A peek at depth 0 frees records that are already waiting, so the baseline taken next does
    // not include leftovers.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const std::size_t before = rd::win32::DestroyedWindowCount();
    constexpr UINT kDestroyOther = WM_USER + 7;
    std::size_t insideHandler = 0;
    SetReaction([&](HWND, UINT m, WPARAM, LPARAM, LRESULT* result) {
        if (m != kDestroyOther)
            return false;
        // The handler belongs to `window` and destroys `other`, so the window whose procedure is
        // running stays alive throughout.
        DestroyWindow(other);
        // A loop inside a handler is not at depth 0: the record stays.
        MSG inner{};
        PeekMessageA(&inner, nullptr, 0, 0, PM_NOREMOVE);
        insideHandler = rd::win32::DestroyedWindowCount();
        *result = 0;
        return true;
    });
    SendMessageA(window, kDestroyOther, 0, 0);
    EXPECT_FALSE(IsWindow(other));
    EXPECT_GT(insideHandler, before);
    // Returning from SendMessageA frees nothing by itself, so the count still equals the one seen
    // inside the handler. Only the next peek, now outside any handler, brings it to 0, and
    // PM_NOREMOVE is enough to trigger that.
    EXPECT_EQ(rd::win32::DestroyedWindowCount(), insideHandler);
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(rd::win32::DestroyedWindowCount(), 0u);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(Windows, AWindowProcedureRefusingCreationLeavesNoWindow) {
    RegisterRecordingClass();
    // Answering WM_CREATE with -1 makes CreateWindowExA destroy the half-made window and return
    // null. The reaction has to be in place before the call, because WM_CREATE is sent during it.
    SetReaction([](HWND, UINT m, WPARAM, LPARAM, LRESULT* result) {
        if (m != WM_CREATE)
            return false;
        *result = -1;
        return true;
    });
    EXPECT_EQ(CreateWindowExA(0, "Test Window", "x", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                              nullptr, nullptr, nullptr),
              nullptr);
    // The window had got as far as WM_CREATE, so it is torn down with a WM_DESTROY. The count is
    // taken before the unknown class is tried.
    EXPECT_EQ(Count(WM_DESTROY), 1);
    EXPECT_EQ(CreateWindowExA(0, "No Such Class", "x", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                              nullptr, nullptr, nullptr),
              nullptr);
}

TEST_F(Windows, TheMenuBarTakesItsHeightFromTheWindowNotTheClientArea) {
    const HWND window = CreateMainWindow(512, 512);
    RECT client{}, bounds{};
    GetClientRect(window, &client);
    GetWindowRect(window, &bounds);
    EXPECT_EQ(client.right, 512);
    EXPECT_EQ(client.bottom, 512);
    // The host adds no caption or border, so the whole difference in height is the menu bar. With
    // the 19 rows that the style test expects, the window is 531 high around a 512 client area.
    // The point below confirms it: 20 rows under the bar is client row 20, and 10 columns in is
    // client column 10.
    const int menuBar = (bounds.bottom - bounds.top) - 512;
    EXPECT_GT(menuBar, 0);
    POINT p{bounds.left + 10, bounds.top + menuBar + 20};
    ScreenToClient(window, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);

    // Detaching the menu (fullscreen) gives its height to the client area.
    Log().clear();
    // SetMenu with null detaches the menu without destroying it, so the handle is kept here to
    // attach it again below.
    const HMENU menu = GetMenu(window);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(SetMenu(window, nullptr));
    EXPECT_EQ(GetMenu(window), nullptr);
    ASSERT_EQ(Count(WM_SIZE), 1);
    GetClientRect(window, &client);
    EXPECT_EQ(client.bottom, 512 + menuBar);
    EXPECT_TRUE(SetMenu(window, menu));
    GetClientRect(window, &client);
    EXPECT_EQ(client.bottom, 512);
}

TEST_F(Windows, StyleChangesAndPlacementsSendWhatChanged) {
    const HWND window = CreateMainWindow(400, 300);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)),
              WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Log().clear();
    const DWORD popup = WS_POPUP | WS_SYSMENU | WS_VISIBLE;
    // SetWindowLongA returns the previous style. The change is announced by the two style messages
    // but sends no WM_SIZE, because a new style alone does not resize the window.
    EXPECT_EQ(static_cast<DWORD>(SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(popup))),
              WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), popup);
    EXPECT_EQ(Sequence({WM_STYLECHANGING, WM_STYLECHANGED, WM_SIZE}),
              (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));

    RECT before{};
    GetWindowRect(window, &before);
    Log().clear();
    // The same rectangle is passed back, so neither a move nor a size message may be sent, even
    // though SWP_SHOWWINDOW is set.
    SetWindowPos(window, HWND_NOTOPMOST, before.left, before.top, before.right - before.left,
                 before.bottom - before.top, SWP_SHOWWINDOW);
    EXPECT_EQ(Count(WM_SIZE) + Count(WM_MOVE), 0) << "nothing changed";
    SetWindowPos(window, HWND_NOTOPMOST, before.left + 30, before.top, 600, 500, SWP_SHOWWINDOW);
    EXPECT_EQ(Sequence({WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    RECT after{};
    GetWindowRect(window, &after);
    EXPECT_EQ(after.left, before.left + 30);
    EXPECT_EQ(after.right - after.left, 600);
    // The headless host's SDL window is the client area: the menu bar's
    // rows are not made.
    RECT client{};
    GetClientRect(window, &client);
    // SetWindowPos takes outer sizes. Of the 500 rows the menu bar uses 19, which leaves a client
    // area, and so an SDL window, of 600 by 481.
    EXPECT_EQ(client.bottom, 500 - 19);
    int w = 0, h = 0;
    SDL_GetWindowSize(rd::host::SdlWindowOf(window), &w, &h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, client.bottom);
}

TEST_F(Windows, ABorderDragIsOneSizeMoveLoopAndAMoveChangesNoSize) {
    const HWND window = CreateMainWindow(512, 512);
    Drain();
    Log().clear();
    // The move waits until the loop is idle, so the drag has finished its own enter/exit pair
    // before the second pair begins.
    rd::host::RunScript({Now(ResizeDrag(300, 200)), WhenIdle(MoveTo(40, 50))});
    RunLoop();
    const auto sequence = Sequence({WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE});
    EXPECT_EQ(sequence, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, WM_ENTERSIZEMOVE,
                                           WM_EXITSIZEMOVE}));
    // Sizes arrive inside the first loop only, and they all say "restored".
    bool inLoop = false;
    // The log is replayed in order with a flag for being inside a loop and a count of loops
    // entered. A WM_SIZE is accepted only while the flag is set and the count is 1, so one sent by
    // the move would fail.
    int loops = 0, sizes = 0;
    for (const Received& r : Log()) {
        if (r.message == WM_ENTERSIZEMOVE) {
            inLoop = true;
            ++loops;
        } else if (r.message == WM_EXITSIZEMOVE) {
            inLoop = false;
        } else if (r.message == WM_SIZE) {
            EXPECT_TRUE(inLoop && loops == 1);
            EXPECT_EQ(r.wParam, SIZE_RESTORED);
            ++sizes;
        }
    }
    // More than one size shows that the drag is reported as it goes and not just at its end.
    EXPECT_GT(sizes, 1);
    RECT client{}, bounds{};
    GetClientRect(window, &client);
    GetWindowRect(window, &bounds);
    // ResizeDrag names a client size, while MoveTo names the outer window's corner, hence the two
    // different rectangles.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(bounds.left, 40);
    EXPECT_EQ(bounds.top, 50);
}

TEST_F(Windows, TheWindowCannotBeDraggedBelowItsMinimumTrackingSize) {
    const HWND window = CreateMainWindow(512, 512);
    // WM_GETMINMAXINFO passes a pointer to a MINMAXINFO that the window may edit. Returning false
    // still lets default handling run. The limit applies to the outer window, so a drag to a 20 by
    // 10 client area stops at bounds of 100 by 100.
    SetReaction([](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
        if (m == WM_GETMINMAXINFO)
            reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {100, 100};
        return false;
    });
    rd::host::RunScript({Now(ResizeDrag(20, 10))});
    RunLoop();
    RECT bounds{};
    GetWindowRect(window, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 100);
    EXPECT_EQ(bounds.bottom - bounds.top, 100);
}

TEST_F(Windows, MinimiseRestoreAndMaximiseGiveTheirSizeKinds) {
    const HWND window = CreateMainWindow(512, 512);
    struct Case {
        rd::host::ScriptAction action;
        WPARAM kind;
        bool iconic;
        bool zoomed;
    };
    // The cases share one window and depend on their order. Restoring after minimising a maximised
    // window goes back to maximised, and it takes a second Restore to reach the normal size.
    const Case cases[] = {
        {Minimize(), SIZE_MINIMIZED, true, false}, {Restore(), SIZE_RESTORED, false, false},
        {Maximize(), SIZE_MAXIMIZED, false, true}, {Minimize(), SIZE_MINIMIZED, true, false},
        {Restore(), SIZE_MAXIMIZED, false, true},  {Restore(), SIZE_RESTORED, false, false},
    };
    for (const Case& c : cases) {
        Log().clear();
        rd::host::RunScript({Now(c.action)});
        RunLoop();
        std::vector<WPARAM> kinds;
        for (const Received& r : Log()) {
            if (r.message == WM_SIZE)
                kinds.push_back(r.wParam);
        }
        // The whole list is compared, so each action must send exactly one WM_SIZE. The action's
        // kind is printed because the loop would otherwise not say which case failed.
        EXPECT_EQ(kinds, std::vector<WPARAM>{c.kind}) << static_cast<int>(c.action.kind);
        EXPECT_EQ(IsIconic(window) != 0, c.iconic);
        EXPECT_EQ(IsZoomed(window) != 0, c.zoomed);
        EXPECT_EQ(rd::host::IsMinimized(window), c.iconic);
    }
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 512);
    EXPECT_EQ(client.bottom, 512);
}

TEST_F(Windows, TheCloseBoxClosesThroughWmClose) {
    const HWND window = CreateMainWindow();
    // The reaction only posts the quit code and lets default handling do the rest: WM_SYSCOMMAND
    // leads to WM_CLOSE, and WM_CLOSE destroys the window.
    SetReaction([](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_DESTROY)
            PostQuitMessage(3);
        return false;
    });
    rd::host::RunScript({Now(CloseBox())});
    EXPECT_EQ(RunLoop(), 3);
    EXPECT_EQ(Sequence({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(window));
}

// Collects the command ids in the log, oldest first. The high word of wParam tells an accelerator
// from a menu choice and is dropped, so both kinds compare by id alone.
std::vector<WORD> Commands() {
    std::vector<WORD> out;
    for (const Received& r : Log()) {
        if (r.message == WM_COMMAND)
            out.push_back(LOWORD(r.wParam));
    }
    return out;
}

TEST_F(Windows, AcceleratorTable113TurnsKeysIntoCommands) {
    const HWND window = CreateMainWindow();
    const HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(113));
    ASSERT_NE(table, nullptr);
    struct Case {
        rd::host::ScriptAction keys;
        std::vector<WORD> commands;
    };
    // Modifiers must match exactly: Alt+Enter is a command but plain Enter is not, and Ctrl+F2
    // does not count as F2. Escape and Alt+X share the id 40006.
    const Case cases[] = {
        {PressKey(VK_ESCAPE), {40006}},
        {PressKey(VK_F2), {40002}},
        {PressChord(VK_MENU, VK_RETURN), {40003}},
        {PressChord(VK_MENU, 'X'), {40006}},
        {PressKey(VK_RETURN), {}}, // Enter alone is no command
        {PressKey('X'), {}},
        {PressChord(VK_CONTROL, VK_F2), {}},
    };
    for (const Case& c : cases) {
        Log().clear();
        rd::host::RunScript({Now(c.keys)});
        RunLoop(table, window);
        EXPECT_EQ(Commands(), c.commands) << c.keys.a << " " << c.keys.b;
    }
    // Alt held makes the system key messages.
    Log().clear();
    // This run passes no accelerator table, so the keys reach the window. Alt itself and Enter
    // each give a WM_SYSKEYDOWN, and no plain WM_KEYDOWN appears.
    rd::host::RunScript({Now(PressChord(VK_MENU, VK_RETURN))});
    RunLoop();
    EXPECT_EQ(Sequence({WM_SYSKEYDOWN, WM_KEYDOWN}),
              (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN}));
    EXPECT_TRUE(DestroyAcceleratorTable(table));
}

TEST_F(Windows, AsyncKeyStateHasTheHighBitWhileTheKeyIsHeld) {
    CreateMainWindow();
    SHORT during = 0;
    // The state is sampled in an idle step between press and release, once the press has been
    // handled. Only the high bit is tested, since the low bit has a separate meaning.
    rd::host::RunScript({Now(KeyDown(VK_LEFT)),
                         WhenIdle(Call([&] { during = GetAsyncKeyState(VK_LEFT); })),
                         WhenIdle(KeyUp(VK_LEFT))});
    RunLoop();
    EXPECT_NE(during & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_LEFT) & 0x8000, 0);
    EXPECT_EQ(Sequence({WM_KEYDOWN, WM_KEYUP}), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(Windows, ChoosingAMenuItemRunsTheMenuLoopThenTheCommand) {
    const HWND window = CreateMainWindow();
    Log().clear();
    // Opening and closing the menu gives one enter/exit pair and no command. Choosing an item
    // gives a second pair, and WM_COMMAND follows only after the menu loop has ended.
    rd::host::RunScript({Now(OpenMenu()), WhenIdle(CloseMenu()), WhenIdle(ChooseMenuItem(40002))});
    RunLoop();
    EXPECT_EQ(Sequence({WM_ENTERMENULOOP, WM_EXITMENULOOP, WM_COMMAND}),
              (std::vector<UINT>{WM_ENTERMENULOOP, WM_EXITMENULOOP, WM_ENTERMENULOOP,
                                 WM_EXITMENULOOP, WM_COMMAND}));
    EXPECT_EQ(Commands(), std::vector<WORD>{40002});
    EXPECT_TRUE(DestroyMenu(GetMenu(window)));
    EXPECT_EQ(GetMenu(window), nullptr);
}

TEST_F(Windows, MissingResourcesFailAsOnThePlatform) {
    // The last error is reset before each call, so a code left by the previous failure cannot pass
    // for a new one.
    SetLastError(0);
    EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(999)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(999)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(LoadMenuA(nullptr, "NAMED"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    SetLastError(0);
    // DialogBoxParamA reports failure as -1, not 0.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_FALSE(DestroyMenu(nullptr));
    EXPECT_FALSE(DestroyAcceleratorTable(nullptr));
    EXPECT_EQ(TranslateAcceleratorA(nullptr, nullptr, nullptr), 0);
}

TEST_F(Windows, Menu141AndIcon101AreThere) {
    // Icons need the module's own handle, because a null instance asks LoadIconA for the system's
    // predefined icons.
    EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101)), nullptr);
    const HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCEA(141));
    ASSERT_NE(menu, nullptr);
    // This menu was never attached to a window, so the test has to destroy it itself.
    EXPECT_TRUE(DestroyMenu(menu));
}

TEST_F(Windows, MessageBoxesAreRecordedAndAnsweredOk) {
    EXPECT_EQ(MessageBoxA(nullptr, "Not enough video memory.", "Title", MB_ICONERROR), IDOK);
    // A null text must be accepted and is recorded as an empty string.
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_ICONWARNING), IDOK);
    const auto& boxes = rd::host::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Not enough video memory.");
    EXPECT_EQ(boxes[0].caption, "Title");
    EXPECT_EQ(boxes[0].type, MB_ICONERROR);
    EXPECT_EQ(boxes[1].text, "");
    EXPECT_EQ(boxes[1].type, MB_ICONWARNING);
}

TEST_F(Windows, TheMouseSetsTheClassCursorAndMovesReachTheWindow) {
    const HWND window = CreateMainWindow();
    Log().clear();
    rd::host::RunScript({Now(MouseMove(30, 40))});
    RunLoop();
    EXPECT_EQ(Sequence({WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE}),
              (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE}));
    // MouseMove takes client coordinates while GetCursorPos answers in screen coordinates, so the
    // position is converted back before comparing.
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(window, &p);
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 40);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR)),
              LoadCursorA(nullptr, IDC_ARROW));
}

} // namespace

namespace {

using WindowsDeathTest = WindowTest;

TEST_F(WindowsDeathTest, AWaitNothingCanEndFailsInsteadOfHanging) {
    // The threadsafe style starts the test program again for the child instead of continuing from
    // a fork, so the window and the idle timeout are set up only in the process that is meant to
    // die.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            CreateMainWindow();
            Drain();
            rd::host::SetIdleTimeout(200);
            MSG msg{};
            GetMessageA(&msg, nullptr, 0, 0);
        },
        "nothing left that could wake it");
}

} // namespace

// What a window's procedure receives, message for message, in the common
// scenarios of the shell's main window and its settings dialog. The tables
// follow the platform's reference pages for CreateWindowEx, DestroyWindow,
// SetWindowLong, the size-move and menu loops and DialogBox. Rows the pages
// name but whose presence the framework does not rely on (the window
// position, non-client activation and painting messages, which go to
// DefWindowProc) are optional; everything else must arrive exactly as listed,
// and a message the table does not list fails the test.
#include <gtest/gtest.h>

#include "../../support/platform_sequences.h"
#include "window_test_support.h"

namespace {

using namespace rd::test;
using namespace rd::host::script;
using MessageSequences = WindowTest;

TEST_F(MessageSequences, CreateAVisibleOverlappedWindow) {
    const HWND window = CreateMainWindow(320, 240);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(MatchesSequence(LogOf(window), Join(CreateOverlapped, ShowAndActivate)));
}

TEST_F(MessageSequences, DestroyTheActiveWindow) {
    const HWND window = CreateMainWindow(320, 240);
    Drain();
    Log().clear();
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(MatchesSequence(LogOf(window), DestroyActive));
}

TEST_F(MessageSequences, ChangeTheWindowStyle) {
    const HWND window = CreateMainWindow(320, 240);
    Drain();
    Log().clear();
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    // The frame is not recomputed until SetWindowPos with SWP_FRAMECHANGED.
    EXPECT_TRUE(MatchesSequence(
        LogOf(window), {
                           {WM_STYLECHANGING, sent | wparam, static_cast<WPARAM>(GWL_STYLE)},
                           {WM_STYLECHANGED, sent | wparam, static_cast<WPARAM>(GWL_STYLE)},
                       }));
}

TEST_F(MessageSequences, DragTheSizingBorder) {
    const HWND window = CreateMainWindow(512, 512);
    Drain();
    Log().clear();
    rd::host::RunScript({Now(ResizeDrag(300, 200))});
    RunLoop();
    EXPECT_TRUE(MatchesSequence(LogOf(window), BorderDrag));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
}

TEST_F(MessageSequences, OpenTheMenuBarAndChooseAnItem) {
    const HWND window = CreateMainWindow();
    Drain();
    Log().clear();
    rd::host::RunScript({Now(OpenMenu()), WhenIdle(CloseMenu())});
    RunLoop();
    const std::vector<ExpectedMessage> loop = MenuBarLoop(GetMenu(window));
    EXPECT_TRUE(MatchesSequence(LogOf(window), loop));

    Log().clear();
    rd::host::RunScript({Now(ChooseMenuItem(40002))});
    RunLoop();
    // The chosen item arrives after the loop, as a command from a menu
    // (high word 0).
    EXPECT_TRUE(
        MatchesSequence(LogOf(window), Join(loop, {{WM_COMMAND, wparam, MAKEWPARAM(40002, 0)}})));
}

TEST_F(MessageSequences, TypeAKey) {
    const HWND window = CreateMainWindow();
    Drain();
    Log().clear();
    rd::host::RunScript({Now(KeyDown('A')), WhenIdle(KeyUp('A'))});
    RunLoop();
    // Keyboard input comes through the queue; TranslateMessage posts the
    // character of the key down (lower case: no Shift, no Caps Lock). The
    // key goes up once the queue is empty, so the order does not rest on
    // how the queue ranks posted messages against input.
    EXPECT_TRUE(MatchesSequence(LogOf(window), {
                                                   {WM_KEYDOWN, posted | wparam, 'A'},
                                                   {WM_CHAR, posted | wparam, 'a'},
                                                   {WM_KEYUP, posted | wparam, 'A'},
                                               }));
}

// The settings dialog's shape: a modal dialog box over the main window,
// ended with its OK button.
INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Log().push_back({dialog, message, wParam, lParam, false});
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK)
        EndDialog(dialog, IDOK);
    return message == WM_COMMAND;
}

TEST_F(MessageSequences, RunAModalDialogToItsOkButton) {
    const HWND owner = CreateMainWindow();
    Drain();
    Log().clear();
    HWND dialog = nullptr;
    rd::host::RunScript({WhenDialogOpens(Call([&] { dialog = rd::host::CurrentDialog(); })),
                         WhenIdle(Click(IDOK))});
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(144), owner,
                              &RecordingDialogProc, 1234),
              IDOK);
    ASSERT_NE(dialog, nullptr);
    // The dialog procedure: its font, then WM_INITDIALOG before the box is
    // shown; the button's click as WM_COMMAND (IDOK, BN_CLICKED); EndDialog
    // may wake the modal loop with WM_NULL; then the box is destroyed. Whether
    // the procedure also sees its window's creation depends on when the
    // dialog manager installs it, which the reference pages leave open.
    EXPECT_TRUE(
        MatchesSequence(LogOf(dialog), {
                                           {WM_GETMINMAXINFO, sent | optional},
                                           {WM_NCCREATE, sent | optional},
                                           {WM_NCCALCSIZE, sent | optional},
                                           {WM_CREATE, sent | optional},
                                           {WM_SIZE, sent | optional},
                                           {WM_MOVE, sent | optional},
                                           {WM_SETFONT, sent | optional},
                                           {WM_INITDIALOG, sent},
                                           {WM_SHOWWINDOW, sent | wparam | optional, TRUE},
                                           {WM_WINDOWPOSCHANGING, sent | optional},
                                           {WM_GETMINMAXINFO, sent | optional},
                                           {WM_ACTIVATE, sent | optional},
                                           {WM_SETFOCUS, sent | optional},
                                           {WM_NCPAINT, sent | optional},
                                           {WM_ERASEBKGND, sent | optional},
                                           {WM_WINDOWPOSCHANGED, sent | optional},
                                           {WM_PAINT, optional | repeated},
                                           {WM_COMMAND, wparam, MAKEWPARAM(IDOK, BN_CLICKED)},
                                           {WM_NULL, optional},
                                           {WM_WINDOWPOSCHANGING, sent | optional},
                                           {WM_WINDOWPOSCHANGED, sent | optional},
                                           {WM_DESTROY, sent},
                                           {WM_NCDESTROY, sent | optional},
                                       }));
    // The owner is disabled while the box is up and enabled again after.
    EXPECT_TRUE(
        MatchesSequence(LogOf(owner), {
                                          {WM_ENABLE, sent | wparam, FALSE},
                                          {WM_NCACTIVATE, sent | optional},
                                          {WM_ACTIVATE, sent | wparam | optional, WA_INACTIVE},
                                          {WM_KILLFOCUS, sent | optional},
                                          {WM_PAINT, optional | repeated},
                                          {WM_ENABLE, sent | wparam, TRUE},
                                          {WM_NCACTIVATE, sent | optional},
                                          {WM_ACTIVATE, sent | wparam | optional, WA_ACTIVE},
                                          {WM_SETFOCUS, sent | optional},
                                      }));
}

} // namespace

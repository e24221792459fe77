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

// [SECTION] The menu bar by the keyboard
// The rows follow the reference pages of WM_SYSKEYDOWN / WM_SYSKEYUP,
// WM_SYSCHAR, WM_SYSCOMMAND (SC_KEYMENU), WM_INITMENUPOPUP, WM_MENUSELECT
// and WM_MENUCHAR. The shell's accelerators (113: Esc and Alt+X exit, F2,
// Alt+Enter) are translated as the shell's loop does, so a key that got
// past the menu loop to the program would show as their WM_COMMAND
// (high word 1). Menu 141: "&File" with "Config &display..." (40002), a
// separator and "E&xit" (40006).

class KeyboardMenu : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        window = CreateMainWindow();
        accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(113));
        ASSERT_NE(accelerators, nullptr);
        bar = GetMenu(window);
        Drain();
        Log().clear();
    }
    void TearDown() override {
        DestroyAcceleratorTable(accelerators);
        WindowTest::TearDown();
    }
    void Run(std::vector<rd::host::ScriptStep> steps) {
        rd::host::RunScript(std::move(steps));
        RunLoop(accelerators, window);
    }
    // The loop's start: SC_KEYMENU carries the typed character (0 for Alt
    // or F10 alone).
    std::vector<ExpectedMessage> Enter(LPARAM character) const {
        return {
            {WM_SYSCOMMAND, sent | wparam | lparam, SC_KEYMENU, character},
            {WM_ENTERMENULOOP, sent | wparam, FALSE},
            {WM_INITMENU, sent | wparam, reinterpret_cast<WPARAM>(bar)},
        };
    }
    // The first title highlighted on the bar: a popup's index, MF_POPUP.
    ExpectedMessage TitleLit() const {
        return {WM_MENUSELECT, sent | wparam | lparam, MAKEWPARAM(0, MF_POPUP | MF_HILITE),
                reinterpret_cast<LPARAM>(bar)};
    }
    // File's popup dropped down: index 0 on the bar, not the window menu.
    static ExpectedMessage PopupDrops() {
        return {WM_INITMENUPOPUP, sent | lparam, 0, MAKELPARAM(0, FALSE)};
    }
    // An item highlighted: its command id, MF_HILITE.
    static ExpectedMessage ItemLit(WORD id) {
        return {WM_MENUSELECT, sent | wparam, MAKEWPARAM(id, MF_STRING | MF_HILITE)};
    }
    // The loop's end: WM_MENUSELECT with 0xFFFF and no menu, then
    // WM_EXITMENULOOP.
    static std::vector<ExpectedMessage> Leave() {
        return {
            {WM_MENUSELECT, sent | wparam | lparam, MAKEWPARAM(0, 0xFFFF), 0},
            {WM_EXITMENULOOP, sent | wparam, FALSE},
        };
    }
    HWND window = nullptr;
    HACCEL accelerators = nullptr;
    HMENU bar = nullptr;
};

TEST_F(KeyboardMenu, AltAloneHighlightsTheBarAndEscapeLeavesIt) {
    // Esc on the bar leaves the menu and is not the program's Esc; the key's
    // release, after the loop, is.
    Run({Now(KeyDown(VK_MENU)), WhenIdle(KeyUp(VK_MENU)), WhenIdle(PressKey(VK_ESCAPE))});
    EXPECT_TRUE(MatchesSequence(LogOf(window),
                                Join(Join({{WM_SYSKEYDOWN, posted | wparam, VK_MENU},
                                           {WM_SYSKEYUP, posted | wparam, VK_MENU}},
                                          Join(Enter(0), {TitleLit()})),
                                     Join(Leave(), {{WM_KEYUP, posted | wparam, VK_ESCAPE}}))));
}

TEST_F(KeyboardMenu, AltAgainLeavesTheBar) {
    // The second Alt is the loop's, and its release does not enter again.
    Run({Now(PressKey(VK_MENU)), WhenIdle(PressKey(VK_MENU)), WhenIdle(PressKey(VK_F2))});
    EXPECT_TRUE(MatchesSequence(
        LogOf(window), Join(Join({{WM_SYSKEYDOWN, posted | wparam, VK_MENU},
                                  {WM_SYSKEYUP, posted | wparam, VK_MENU}},
                                 Join(Enter(0), {TitleLit()})),
                            Join(Leave(), {{WM_COMMAND, sent | wparam, MAKEWPARAM(40002, 1)},
                                           {WM_KEYUP, posted | wparam, VK_F2}}))));
}

TEST_F(KeyboardMenu, F10DownAndEnterChooseOverTheSeparator) {
    // Down drops the popup on its first item; Down again skips the
    // separator, Down once more wraps to the first, Up wraps back to the
    // last. Enter chooses: the command comes through the queue after the
    // loop, from a menu (high word 0).
    Run({Now(PressKey(VK_F10)), WhenIdle(PressKey(VK_DOWN)), WhenIdle(PressKey(VK_DOWN)),
         WhenIdle(PressKey(VK_DOWN)), WhenIdle(PressKey(VK_UP)), WhenIdle(PressKey(VK_RETURN))});
    EXPECT_TRUE(MatchesSequence(
        LogOf(window),
        Join(Join(Join({{WM_SYSKEYDOWN, posted | wparam, VK_F10},
                        {WM_SYSKEYUP, posted | wparam, VK_F10}},
                       Join(Enter(0), {TitleLit(), PopupDrops(), ItemLit(40002), ItemLit(40006),
                                       ItemLit(40002), ItemLit(40006)})),
                  Leave()),
             {{WM_KEYUP, posted | wparam, VK_RETURN},
              {WM_COMMAND, posted | wparam, MAKEWPARAM(40006, 0)}})));
}

TEST_F(KeyboardMenu, AltFOpensFileAndXChoosesExit) {
    // Alt+F is no accelerator: its character reaches DefWindowProcA, whose
    // SC_KEYMENU drops File's popup. Releasing F and Alt keeps it open; x
    // is Exit's mnemonic.
    Run({Now(KeyDown(VK_MENU)), WhenIdle(KeyDown('F')), WhenIdle(KeyUp('F')),
         WhenIdle(KeyUp(VK_MENU)), WhenIdle(PressKey('X'))});
    EXPECT_TRUE(MatchesSequence(LogOf(window),
                                Join(Join(Join({{WM_SYSKEYDOWN, posted | wparam, VK_MENU},
                                                {WM_SYSKEYDOWN, posted | wparam, 'F'},
                                                {WM_SYSCHAR, posted | wparam, 'f'}},
                                               Join(Enter('f'), {PopupDrops(), ItemLit(40002)})),
                                          Leave()),
                                     {{WM_KEYUP, posted | wparam, 'X'},
                                      {WM_COMMAND, posted | wparam, MAKEWPARAM(40006, 0)}})));
}

TEST_F(KeyboardMenu, EscapeInThePopupGoesBackToTheBar) {
    // Esc closes the popup and highlights its title; the next Esc leaves.
    Run({Now(KeyDown(VK_MENU)), WhenIdle(KeyDown('F')), WhenIdle(KeyUp('F')),
         WhenIdle(KeyUp(VK_MENU)), WhenIdle(PressKey(VK_ESCAPE)), WhenIdle(PressKey(VK_ESCAPE))});
    EXPECT_TRUE(MatchesSequence(
        LogOf(window), Join(Join({{WM_SYSKEYDOWN, posted | wparam, VK_MENU},
                                  {WM_SYSKEYDOWN, posted | wparam, 'F'},
                                  {WM_SYSCHAR, posted | wparam, 'f'}},
                                 Join(Enter('f'), {PopupDrops(), ItemLit(40002), TitleLit()})),
                            Join(Leave(), {{WM_KEYUP, posted | wparam, VK_ESCAPE}}))));
}

TEST_F(KeyboardMenu, AcceleratorsKeepTheirAltLetters) {
    // Alt+X and Alt+Enter are accelerators: the command is sent (high word
    // 1) and the key never becomes a character; Alt, released after another
    // key, enters no menu.
    for (const auto& [key, command] : {std::pair<int, WORD>{'X', 40006}, {VK_RETURN, 40003}}) {
        SCOPED_TRACE(key);
        Log().clear();
        Run({Now(KeyDown(VK_MENU)), WhenIdle(PressKey(key)), WhenIdle(KeyUp(VK_MENU))});
        EXPECT_TRUE(MatchesSequence(LogOf(window),
                                    {{WM_SYSKEYDOWN, posted | wparam, VK_MENU},
                                     {WM_COMMAND, sent | wparam, MAKEWPARAM(command, 1)},
                                     {WM_SYSKEYUP, posted | wparam, static_cast<WPARAM>(key)},
                                     {WM_SYSKEYUP, posted | wparam, VK_MENU}}));
    }
}

TEST_F(KeyboardMenu, ALetterNoTitleHasAsksWmMenuCharAndLeaves) {
    // Alt+Q: no title has Q. WM_MENUCHAR names the character and the bar
    // (neither MF_POPUP nor MF_SYSMENU); DefWindowProcA's answer, 0
    // (MNC_IGNORE), opens nothing, and the loop ends.
    Run({Now(KeyDown(VK_MENU)), WhenIdle(KeyDown('Q')), WhenIdle(KeyUp('Q')),
         WhenIdle(KeyUp(VK_MENU))});
    EXPECT_TRUE(MatchesSequence(
        LogOf(window),
        Join(Join({{WM_SYSKEYDOWN, posted | wparam, VK_MENU},
                   {WM_SYSKEYDOWN, posted | wparam, 'Q'},
                   {WM_SYSCHAR, posted | wparam, 'q'}},
                  Join(Enter('q'), {{WM_MENUCHAR, sent | wparam | lparam, MAKEWPARAM('q', 0),
                                     reinterpret_cast<LPARAM>(bar)}})),
             Join(Leave(), {{WM_SYSKEYUP, posted | wparam, 'Q'},
                            {WM_SYSKEYUP, posted | wparam, VK_MENU}}))));
}

TEST_F(KeyboardMenu, WmMenuCharsAnswerChoosesInThePopup) {
    // In File's popup, q is no item's mnemonic: the window procedure answers
    // WM_MENUCHAR with MNC_EXECUTE and item 2 (Exit), which is chosen.
    SetReaction([](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (message != WM_MENUCHAR)
            return false;
        EXPECT_EQ(wParam, MAKEWPARAM('q', MF_POPUP));
        *result = MAKELONG(2, MNC_EXECUTE);
        return true;
    });
    Run({Now(KeyDown(VK_MENU)), WhenIdle(KeyDown('F')), WhenIdle(KeyUp('F')),
         WhenIdle(KeyUp(VK_MENU)), WhenIdle(PressKey('Q'))});
    EXPECT_EQ(Sequence({WM_MENUCHAR, WM_EXITMENULOOP, WM_COMMAND}),
              (std::vector<UINT>{WM_MENUCHAR, WM_EXITMENULOOP, WM_COMMAND}));
    const std::vector<Received> log = LogOf(window);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(log.back().wParam, MAKEWPARAM(40006, 0));
}

TEST_F(KeyboardMenu, ALoopEndsWithItsWindow) {
    // Destroyed while the bar is highlighted, the window sees the loop end
    // first; the next window's keys are its own.
    Run({Now(PressKey(VK_F10)), WhenIdle(Call([&] { DestroyWindow(window); }))});
    EXPECT_EQ(Sequence({WM_ENTERMENULOOP, WM_EXITMENULOOP, WM_DESTROY}),
              (std::vector<UINT>{WM_ENTERMENULOOP, WM_EXITMENULOOP, WM_DESTROY}));
    window = CreateMainWindow();
    Drain();
    Log().clear();
    Run({Now(PressKey(VK_F2))});
    EXPECT_EQ(Sequence({WM_ENTERMENULOOP, WM_COMMAND}), (std::vector<UINT>{WM_COMMAND}));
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

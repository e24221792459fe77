// What the shell's main window receives over a session, message for message,
// in tables like the window layer's (tests/platform/win32): creation as
// CreateWindowEx documents it and the windowed style set once the device is
// made; a border drag as one size-move loop; the menu bar's loop; and Esc,
// which the accelerator table turns into the exit command, ending in
// WM_CLOSE and the window's destruction. An unlisted message fails.
#include <gtest/gtest.h>

#include "../support/platform_sequences.h"
#include "recording_app.h"
#include "shell_test_support.h"

namespace rd::test {
namespace {

using namespace rd::host::script;
using ShellMessages = ShellTest;

constexpr WORD ExitCommand = 40006; // IDM_EXIT, Esc in accelerator table 113

std::vector<Received> Slice(const std::vector<Received>& all, size_t from, size_t to) {
    return std::vector<Received>(all.begin() + static_cast<std::ptrdiff_t>(from),
                                 all.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST_F(ShellMessages, ASessionGivesTheMainWindowThePlatformsSequences) {
    UseMachine("one_adapter.json");
    RecordingApp app;
    size_t started = 0, dragged = 0, menu = 0;
    HMENU menuBar = nullptr;
    EXPECT_EQ(RunShell(app, {AfterFrame(2, Call([&] {
                                            started = app.messages.size();
                                            menuBar = GetMenu(app.window);
                                        })),
                             Now(ResizeDrag(640, 400)),
                             OnNextFrame(Call([&] { dragged = app.messages.size(); })),
                             Now(OpenMenu()), WhenIdle(CloseMenu()),
                             OnNextFrame(Call([&] { menu = app.messages.size(); })),
                             WhenIdle(PressKey(VK_ESCAPE))}),
              0);
    ASSERT_GT(menu, 0u);
    const std::vector<Received>& m = app.messages;

    EXPECT_TRUE(
        MatchesSequence(Slice(m, 0, started),
                        Join(Join(CreateOverlapped, ShowAndActivate),
                             {
                                 // The device's windowed style.
                                 {WM_STYLECHANGING, sent | wparam, static_cast<WPARAM>(GWL_STYLE)},
                                 {WM_STYLECHANGED, sent | wparam, static_cast<WPARAM>(GWL_STYLE)},
                                 {WM_WINDOWPOSCHANGING, sent | optional},
                                 {WM_NCCALCSIZE, sent | optional},
                                 {WM_WINDOWPOSCHANGED, sent | optional},
                                 // Painted once from the queue; the
                                 // frames are drawn by the idle loop.
                                 {WM_ERASEBKGND, optional},
                                 {WM_PAINT, 0},
                             })));
    EXPECT_TRUE(MatchesSequence(Slice(m, started, dragged), BorderDrag));
    EXPECT_TRUE(MatchesSequence(Slice(m, dragged, menu), MenuBarLoop(menuBar)));
    // TranslateAccelerator's command has 1 in the high word.
    EXPECT_TRUE(MatchesSequence(Slice(m, menu, m.size()),
                                Join(
                                    {
                                        {WM_KEYDOWN, optional},
                                        {WM_COMMAND, wparam, MAKEWPARAM(ExitCommand, 1)},
                                        {WM_CLOSE, 0},
                                    },
                                    DestroyActive)));
}

} // namespace
} // namespace rd::test

// What the shell's main window receives over a session, message for message,
// in tables like the window layer's (tests/platform/win32): creation as
// CreateWindowEx documents it and the windowed style set once the device is
// made; a border drag as one size-move loop; the menu bar's loop; and Esc,
// which the accelerator table turns into the exit command, ending in
// WM_CLOSE and the window's destruction. An unlisted message fails.
#include <gtest/gtest.h>

#include "recording_app.h"
#include "shell_test_support.h"

namespace rd::test {
namespace {

using namespace rd::host::script;
using ShellMessages = ShellTest;

constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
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

    EXPECT_TRUE(MatchesSequence(
        Slice(m, 0, started), {
                                  {WM_GETMINMAXINFO, sent},
                                  {WM_NCCREATE, sent},
                                  {WM_NCCALCSIZE, sent | wparam, FALSE},
                                  {WM_CREATE, sent},
                                  {WM_SIZE, sent | wparam, SIZE_RESTORED},
                                  {WM_MOVE, sent},
                                  {WM_SHOWWINDOW, sent | wparam, TRUE},
                                  {WM_WINDOWPOSCHANGING, sent | optional},
                                  {WM_GETMINMAXINFO, sent | optional},
                                  {WM_ACTIVATEAPP, sent | wparam, TRUE},
                                  {WM_NCACTIVATE, sent | wparam | optional, TRUE},
                                  {WM_ACTIVATE, sent | wparam, WA_ACTIVE},
                                  {WM_SETFOCUS, sent | wparam, 0},
                                  {WM_NCPAINT, sent | optional},
                                  {WM_ERASEBKGND, sent | optional},
                                  {WM_WINDOWPOSCHANGED, sent | optional},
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
                              }));
    EXPECT_TRUE(MatchesSequence(Slice(m, started, dragged),
                                {
                                    {WM_SYSCOMMAND, optional},
                                    {WM_ENTERSIZEMOVE, sent},
                                    {WM_SIZING, sent | optional | repeated},
                                    {WM_WINDOWPOSCHANGING, sent | optional},
                                    {WM_GETMINMAXINFO, sent},
                                    {WM_NCCALCSIZE, sent | optional},
                                    {WM_WINDOWPOSCHANGED, sent | optional},
                                    {WM_SIZE, sent | wparam | repeated, SIZE_RESTORED},
                                    {WM_CAPTURECHANGED, sent | optional},
                                    {WM_EXITSIZEMOVE, sent},
                                }));
    EXPECT_TRUE(MatchesSequence(Slice(m, dragged, menu),
                                {
                                    {WM_SYSCOMMAND, optional},
                                    {WM_ENTERMENULOOP, sent | wparam, FALSE},
                                    {WM_SETCURSOR, sent | optional},
                                    {WM_INITMENU, sent | wparam, reinterpret_cast<WPARAM>(menuBar)},
                                    {WM_MENUSELECT, sent | optional | repeated},
                                    {WM_CAPTURECHANGED, sent | optional},
                                    {WM_EXITMENULOOP, sent | wparam, FALSE},
                                }));
    // TranslateAccelerator's command has 1 in the high word.
    EXPECT_TRUE(MatchesSequence(Slice(m, menu, m.size()),
                                {
                                    {WM_KEYDOWN, optional},
                                    {WM_COMMAND, wparam, MAKEWPARAM(ExitCommand, 1)},
                                    {WM_CLOSE, 0},
                                    {WM_WINDOWPOSCHANGING, sent | optional},
                                    {WM_WINDOWPOSCHANGED, sent | optional},
                                    {WM_NCACTIVATE, sent | wparam | optional, FALSE},
                                    {WM_ACTIVATE, sent | wparam | optional, WA_INACTIVE},
                                    {WM_ACTIVATEAPP, sent | wparam | optional, FALSE},
                                    {WM_KILLFOCUS, sent | optional},
                                    {WM_DESTROY, sent},
                                    {WM_NCDESTROY, sent},
                                }));
}

} // namespace
} // namespace rd::test

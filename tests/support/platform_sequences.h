// The platform's own message sequences that more than one scenario meets:
// an overlapped window's creation, its showing and activation, one border
// drag's size-move loop, the menu bar's loop and the destruction of the
// active window, each as the reference pages of CreateWindowEx, ShowWindow,
// the size-move and menu loops and DestroyWindow give it. Rows the pages
// name but whose presence the framework does not rely on (window position,
// non-client activation and painting, which go to DefWindowProc) are
// optional.
#pragma once

#include <vector>

#include "message_sequence.h"

namespace rd::test {

inline std::vector<ExpectedMessage> Join(std::vector<ExpectedMessage> a,
                                         const std::vector<ExpectedMessage>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// CreateWindowEx of a visible overlapped window, up to its first WM_MOVE.
inline const std::vector<ExpectedMessage> CreateOverlapped = {
    {WM_GETMINMAXINFO, sent},
    {WM_NCCREATE, sent},
    {WM_NCCALCSIZE, sent | wparam, FALSE},
    {WM_CREATE, sent},
    {WM_SIZE, sent | wparam, SIZE_RESTORED},
    {WM_MOVE, sent},
};

// A shown top-level window: shown, then the application and the window
// activated, then the keyboard focus.
inline const std::vector<ExpectedMessage> ShowAndActivate = {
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
};

// One modal size-move loop; inside it every step asks for the limits and
// reports the new, restored size.
inline const std::vector<ExpectedMessage> BorderDrag = {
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
};

// The menu bar's loop, not TrackPopupMenu's: WM_ENTERMENULOOP's wParam is
// FALSE; WM_INITMENU names the menu about to become active, and
// WM_INITMENUPOPUP comes as a popup drops down.
inline std::vector<ExpectedMessage> MenuBarLoop(HMENU menuBar) {
    return {
        {WM_SYSCOMMAND, optional},
        {WM_ENTERMENULOOP, sent | wparam, FALSE},
        {WM_SETCURSOR, sent | optional},
        {WM_INITMENU, sent | wparam, reinterpret_cast<WPARAM>(menuBar)},
        {WM_INITMENUPOPUP, sent | optional},
        {WM_MENUSELECT, sent | optional | repeated},
        {WM_CAPTURECHANGED, sent | optional},
        {WM_EXITMENULOOP, sent | wparam, FALSE},
    };
}

// DestroyWindow of the active window: hidden and deactivated, then
// destroyed, the non-client part last.
inline const std::vector<ExpectedMessage> DestroyActive = {
    {WM_WINDOWPOSCHANGING, sent | optional},
    {WM_WINDOWPOSCHANGED, sent | optional},
    {WM_NCACTIVATE, sent | wparam | optional, FALSE},
    {WM_ACTIVATE, sent | wparam | optional, WA_INACTIVE},
    {WM_ACTIVATEAPP, sent | wparam | optional, FALSE},
    {WM_KILLFOCUS, sent | optional},
    {WM_DESTROY, sent},
    {WM_NCDESTROY, sent},
};

} // namespace rd::test

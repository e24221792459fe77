// Message sequences as tables, in the manner of the platform's conformance
// tests: each row names a message, whether it must have been sent (straight
// to the window procedure) or posted (taken from the queue and dispatched),
// whether it may be missing, and the wParam it must carry. The whole log of
// one window is compared with the table, so a message that the table does
// not list fails as surely as a missing one; the failure names the first
// difference and prints both sequences.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/win32.h"

namespace rd::test {

// Messages the window layer's declarations do not name, by their platform
// numbers.
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_CAPTURECHANGED = 0x0215;

// One message as a window procedure received it.
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool posted = false; // taken from the queue and dispatched, as far as the recorder knows
};

enum MessageFlags : unsigned {
    sent = 1,      // reached the procedure directly (SendMessage or the system)
    posted = 2,    // came through the queue and DispatchMessage
    optional = 4,  // may be missing
    wparam = 8,    // wParam must equal the row's
    repeated = 16, // the row may match several messages in a row (at least one)
    lparam = 32,   // lParam must equal the row's
};

struct ExpectedMessage {
    UINT message;
    unsigned flags;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

const char* MessageName(UINT message);

// A window's messages, oldest first, compared with `expected`.
testing::AssertionResult MatchesSequence(const std::vector<Received>& got,
                                         const std::vector<ExpectedMessage>& expected);

} // namespace rd::test

/*
 * Checks a window's recorded messages against a table of expected rows in one forward pass.
 * MatchesSequence keeps one index into each list and asks Matches whether the current pair agree,
 * then uses the row's optional and repeated flags to decide which index moves. The first
 * disagreement ends the pass, and the Describe overloads turn it and both lists into the failure
 * text. Nothing is kept between calls.
 */
#include "message_sequence.h"

#include <sstream>

namespace rd::test {

// Returns a string literal, which the caller must not free, or null for a number not listed, so
// test the result before streaming it. Two listed names with the same value would not compile, as
// their case labels would clash.
const char* MessageName(UINT message) {
    switch (message) {
// The # operator takes the argument as spelled, so the text is the constant's name and not its
// number, even if the constant is itself a macro.
#define RD_NAME(m)                                                                                 \
    case m:                                                                                        \
        return #m;
        RD_NAME(WM_NULL)
        RD_NAME(WM_CREATE)
        RD_NAME(WM_DESTROY)
        RD_NAME(WM_MOVE)
        RD_NAME(WM_SIZE)
        RD_NAME(WM_ACTIVATE)
        RD_NAME(WM_SETFOCUS)
        RD_NAME(WM_KILLFOCUS)
        RD_NAME(WM_ENABLE)
        RD_NAME(WM_SETTEXT)
        RD_NAME(WM_PAINT)
        RD_NAME(WM_CLOSE)
        RD_NAME(WM_ERASEBKGND)
        RD_NAME(WM_SHOWWINDOW)
        RD_NAME(WM_ACTIVATEAPP)
        RD_NAME(WM_SETCURSOR)
        RD_NAME(WM_GETMINMAXINFO)
        RD_NAME(WM_STYLECHANGING)
        RD_NAME(WM_STYLECHANGED)
        RD_NAME(WM_WINDOWPOSCHANGING)
        RD_NAME(WM_WINDOWPOSCHANGED)
        RD_NAME(WM_NCCREATE)
        RD_NAME(WM_NCDESTROY)
        RD_NAME(WM_NCCALCSIZE)
        RD_NAME(WM_NCHITTEST)
        RD_NAME(WM_NCACTIVATE)
        RD_NAME(WM_KEYDOWN)
        RD_NAME(WM_KEYUP)
        RD_NAME(WM_CHAR)
        RD_NAME(WM_SYSKEYDOWN)
        RD_NAME(WM_SYSKEYUP)
        RD_NAME(WM_SYSCHAR)
        RD_NAME(WM_INITDIALOG)
        RD_NAME(WM_COMMAND)
        RD_NAME(WM_SYSCOMMAND)
        RD_NAME(WM_TIMER)
        RD_NAME(WM_INITMENU)
        RD_NAME(WM_INITMENUPOPUP)
        RD_NAME(WM_MOUSEMOVE)
        RD_NAME(WM_LBUTTONDOWN)
        RD_NAME(WM_LBUTTONUP)
        RD_NAME(WM_ENTERMENULOOP)
        RD_NAME(WM_EXITMENULOOP)
        RD_NAME(WM_ENTERSIZEMOVE)
        RD_NAME(WM_EXITSIZEMOVE)
        RD_NAME(WM_SIZING)
        RD_NAME(WM_MENUSELECT)
        RD_NAME(WM_MENUCHAR)
        RD_NAME(WM_NCPAINT)
        RD_NAME(WM_SETFONT)
        RD_NAME(WM_CAPTURECHANGED)
#undef RD_NAME
    default:
        return nullptr;
    }
}

namespace {

std::string Describe(UINT message, bool posted, WPARAM wParam, LPARAM lParam) {
    std::ostringstream s;
    // std::hex stays set on a stream, so the fallback goes back to decimal before the parameters
    // are written; 0x0400, which has no name here, reads "message 0x400".
    if (const char* name = MessageName(message))
        s << name;
    else
        s << "message 0x" << std::hex << message << std::dec;
    s << (posted ? " posted" : " sent") << " wParam " << wParam << " lParam " << lParam;
    return s.str();
}

// Prints only what the row demands: without the wparam or lparam flag the stored 0 is a mere
// default and is left out.
std::string Describe(const ExpectedMessage& e) {
    std::ostringstream s;
    if (const char* name = MessageName(e.message))
        s << name;
    else
        s << "message 0x" << std::hex << e.message << std::dec;
    s << ((e.flags & posted) ? " posted" : (e.flags & sent) ? " sent" : "");
    if (e.flags & wparam)
        s << " wParam " << e.wParam;
    if (e.flags & lparam)
        s << " lParam " << e.lParam;
    if (e.flags & optional)
        s << " (optional)";
    if (e.flags & repeated)
        s << " (repeated)";
    return s.str();
}

// Compares a field only when the row's flag asks for it. The optional and repeated flags are left
// to MatchesSequence, and the window handle is not compared, so the log must already be limited to
// one window. A row with both sent and posted set matches nothing.
bool Matches(const ExpectedMessage& e, const Received& r) {
    if (e.message != r.message)
        return false;
    if ((e.flags & sent) && r.posted)
        return false;
    if ((e.flags & posted) && !r.posted)
        return false;
    if ((e.flags & lparam) && e.lParam != r.lParam)
        return false;
    return !(e.flags & wparam) || e.wParam == r.wParam;
}

} // namespace

// The pass is greedy and never goes back. For rows A (optional), B and a log of B, A, row A is
// skipped at the first message, B matches, and the late A is reported as unexpected.
testing::AssertionResult MatchesSequence(const std::vector<Received>& got,
                                         const std::vector<ExpectedMessage>& expected) {
    // i is the next row to settle and j the next message to consume. Each turn of the loop
    // advances one of them or sets difference, so the loop ends.
    size_t i = 0, j = 0;
    std::string difference;
    while (difference.empty() && (i < expected.size() || j < got.size())) {
        // Matching is tried before the optional flag is looked at, so an optional row consumes its
        // message when it is there.
        if (i < expected.size() && j < got.size() && Matches(expected[i], got[j])) {
            ++j;
            // A repeated row takes every matching message in a row.
            while ((expected[i].flags & repeated) && j < got.size() && Matches(expected[i], got[j]))
                ++j;
            ++i;
        } else if (i < expected.size() && (expected[i].flags & optional)) {
            // Also reached when the log has run out, so optional rows at the end of the table do
            // not fail. A row both optional and repeated thus takes zero or more messages.
            ++i;
        } else if (i < expected.size() && j < got.size()) {
            difference = "message " + std::to_string(j + 1) + ": expected " +
                         Describe(expected[i]) + ", got " +
                         Describe(got[j].message, got[j].posted, got[j].wParam, got[j].lParam);
        } else if (i < expected.size()) {
            // Here j equals the size of the log, which is also the one-based number of its last
            // message; an empty log gives "after message 0".
            difference = "after message " + std::to_string(j) + ": expected " +
                         Describe(expected[i]) + ", got nothing more";
        } else {
            // The table is used up but messages remain: with four consumed, j is 4 and the text
            // names message 5.
            difference = "message " + std::to_string(j + 1) + ": unexpected " +
                         Describe(got[j].message, got[j].posted, got[j].wParam, got[j].lParam);
        }
    }
    if (difference.empty())
        return testing::AssertionSuccess();
    std::ostringstream s;
    s << difference << "\n  expected:";
    for (const ExpectedMessage& e : expected)
        s << "\n    " << Describe(e);
    s << "\n  got:";
    for (const Received& r : got)
        s << "\n    " << Describe(r.message, r.posted, r.wParam, r.lParam);
    return testing::AssertionFailure() << s.str();
}

} // namespace rd::test

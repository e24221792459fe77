// What the window layer's tests share: a window procedure that records the
// messages it gets, a main window made as the shell makes its own, a message
// loop like the shell's, and a clean slate between tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/headless/headless.h"
#include "platform/win32/win32.h"

namespace rd::test {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message the recording procedure saw, oldest first.
std::vector<Received>& Log();
// Extra behaviour for the recording procedure: return true to answer the
// message with *result instead of DefWindowProcA.
using Reaction = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT* result)>;
void SetReaction(Reaction reaction);

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the recording class ("Test Window") once.
void RegisterRecordingClass();
// A visible overlapped window with menu 141 and the given client size.
HWND CreateMainWindow(int clientWidth = 512, int clientHeight = 512);

// The messages of the log, in order, filtered to those in `wanted`.
std::vector<UINT> Sequence(const std::vector<UINT>& wanted);
int Count(UINT message);

// Runs the shell's loop: peek, accelerators, translate, dispatch, until
// WM_QUIT or the queue has stayed dry with nothing left in the script.
int RunLoop(HACCEL accelerators = nullptr, HWND window = nullptr);
// Dispatches whatever the queue still holds (WM_QUIT is dropped).
void Drain();

class WindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace rd::test

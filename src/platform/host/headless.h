// The headless host's test and tool surface: what it recorded, and the script
// that stands for the user and the clock. The window layer's MessageBoxA
// records every box here and answers IDOK without showing anything.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/win32_types.h"

namespace rd::host {

struct RecordedMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type; // MB_ flags as passed
};

// Every message box shown so far under the headless host, oldest first.
// Tests may clear it.
std::vector<RecordedMessageBox>& RecordedMessageBoxes();

} // namespace rd::host

/*
 * Shows an error code to the user in a message box and returns the code unchanged, so that a
 * caller can report and return in one statement. The kind decides the note added to the text and
 * what follows. A fatal report also closes the window and silences later reports.
 */
#include "shell/error_report.h"

#include <cstdio>

#include "platform/win32/win32.h"

namespace {

// Set before the fatal box is shown, never cleared: the close that follows
// may raise another report, which must stay silent.
bool fatalReported = false;

constexpr const char* ExitNote = "\n\nThis sample will now exit.";
constexpr const char* ReferenceNote =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
    "Direct3D feature set, but runs very slowly.";

} // namespace

HRESULT ReportError(HRESULT code, ReportKind kind, const char* windowTitle, HWND window) {
    if (fatalReported) {
        return code;
    }
    char strMsg[512];
    lstrcpynA(strMsg, AppErrorText(code), static_cast<int>(sizeof strMsg));

    switch (kind) {
    case ReportFatal:
        fatalReported = true;
        // Appended at the terminator and bounded by the space left: after a text of 100
        // characters, 412 bytes remain.
        std::snprintf(strMsg + lstrlenA(strMsg), sizeof strMsg - lstrlenA(strMsg), "%s", ExitNote);
        MessageBoxA(nullptr, strMsg, windowTitle, MB_ICONERROR);
        if (window != nullptr) {
            // SendMessageA returns after the close handling has run, so the caller resumes with
            // the window gone.
            SendMessageA(window, WM_CLOSE, 0, 0);
        }
        break;
    case ReportSwitchToReference:
        std::snprintf(strMsg + lstrlenA(strMsg), sizeof strMsg - lstrlenA(strMsg), "%s",
                      ReferenceNote);
        MessageBoxA(nullptr, strMsg, windowTitle, MB_ICONWARNING);
        break;
    case ReportWarning:
    default:
        MessageBoxA(nullptr, strMsg, windowTitle, MB_ICONWARNING);
        break;
    }
    return code;
}

namespace rd {

bool FatalErrorReported() {
    return fatalReported;
}

void ResetErrorReportsForTesting() {
    fatalReported = false;
}

} // namespace rd

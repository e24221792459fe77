// ReportError: shows the fixed text of an HRESULT in a message box whose
// caption is the window title, as a warning or as a fatal error after which
// the main window is closed (a synchronous WM_CLOSE). After the first fatal
// report of the process every report is silent, so reports raised while the
// program shuts down show nothing.
#pragma once

#include "platform/win32/win32_types.h"
#include "shell/app_error.h"

// Returns code unchanged in every case, so a caller can hand the report's
// result back as its own. window may be null (before the main window exists):
// the box is still shown, nothing is closed.
HRESULT ReportError(HRESULT code, ReportKind kind, const char* windowTitle, HWND window);

namespace rd {
// True once a fatal report has been shown (or silenced) in this process.
bool FatalErrorReported();
// Clears the fatal-report flag, as at process start.
void ResetErrorReportsForTesting();
} // namespace rd

// MessageBoxA: shown by the host and waited for; the headless host records
// the box and answers IDOK.
#include "platform/host/host_windows.h"
#include "platform/win32/window_internal.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // A box without a caption says "Error", as the platform's does.
    return rd::host::ShowMessageBox(owner, text ? text : "", caption ? caption : "Error", type);
}

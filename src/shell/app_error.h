// The application's own HRESULT codes (severity bit set, facility 0x200,
// codes 1 to 13), the kinds of report, and the fixed text of every code that
// ReportError shows.
#pragma once

#include "platform/win32/win32_types.h"

constexpr HRESULT AppErrorNoDirect3D = static_cast<HRESULT>(0x82000001u);
constexpr HRESULT AppErrorNoCompatibleDevices = static_cast<HRESULT>(0x82000003u);
constexpr HRESULT AppErrorNoWindowableDevices = static_cast<HRESULT>(0x82000004u);
constexpr HRESULT AppErrorNoHardwareDevice = static_cast<HRESULT>(0x82000005u);
constexpr HRESULT AppErrorHardwareNotCompatible = static_cast<HRESULT>(0x82000006u);
constexpr HRESULT AppErrorNoWindowedHardware = static_cast<HRESULT>(0x82000007u);
constexpr HRESULT AppErrorNoDesktopHardware = static_cast<HRESULT>(0x82000008u);
constexpr HRESULT AppErrorNoHardwareThisMode = static_cast<HRESULT>(0x82000009u);
constexpr HRESULT AppErrorNonZeroRefCount = static_cast<HRESULT>(0x8200000Au);
constexpr HRESULT AppErrorMediaNotFound = static_cast<HRESULT>(0x8200000Bu);
constexpr HRESULT AppErrorResetFailed = static_cast<HRESULT>(0x8200000Cu);
constexpr HRESULT AppErrorNullRefDevice = static_cast<HRESULT>(0x8200000Du);

enum ReportKind {
    ReportWarning = 0,          // warning icon; the program goes on
    ReportFatal = 1,            // error icon; the main window is then closed
    ReportSwitchToReference = 2 // warning icon, with the reference-rasterizer note
};

// The fixed text of a code: the application's own, the few platform codes
// with a text of their own, and the generic text for every other value.
// Never null, never empty. Static text.
const char* AppErrorText(HRESULT code);

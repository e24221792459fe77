/*
 * Turns an HRESULT into the fixed message shown to the user. AppErrorText walks a constant table
 * of code and text pairs and falls back to one generic text, so a caller needs no null check. The
 * strings are literals that live as long as the program and must not be freed.
 */
#include "shell/app_error.h"

#include "platform/d3d9/d3d9_types.h"

namespace {

// Holds just a code and a pointer to a literal, so the whole table can be a compile-time constant.
struct ErrorText {
    HRESULT code;
    const char* text;
};

// Shared by two rows, the application's own media code and the Win32 file-not-found code, so both
// failures read the same.
constexpr const char* MediaNotFoundText = "Could not load required media.";

// One table from which ReportError and its tests both read.
constexpr ErrorText ErrorTexts[] = {
    {AppErrorNoDirect3D,
     "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX "
     "is correctly installed on your\nsystem.  Also make sure that this program\nwas compiled "
     "with header files that match\nthe installed DirectX DLLs."},
    {AppErrorNoCompatibleDevices, "Could not find any compatible Direct3D\ndevices."},
    {AppErrorNoWindowableDevices,
     "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease "
     "change your desktop settings to a\n16- or 32-bit display mode and re-run this\nsample."},
    {AppErrorNoHardwareDevice, "No hardware-accelerated Direct3D devices\nwere found."},
    {AppErrorHardwareNotCompatible,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
     "accelerator."},
    {AppErrorNoWindowedHardware,
     "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app "
     "is running to see a\nlist of available devices and modes."},
    {AppErrorNoDesktopHardware,
     "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
     "desktop display settings.\nPress F2 while the app is running to see a\nlist of "
     "available devices and modes."},
    {AppErrorNoHardwareThisMode,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
     "accelerator with the current desktop display\nsettings.\nPress F2 while the app is "
     "running to see a\nlist of available devices and modes."},
    {AppErrorNonZeroRefCount,
     "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned "
     "up)."},
    {AppErrorMediaNotFound, MediaNotFoundText},
    {AppErrorResetFailed, "Could not reset the Direct3D device."},
    {AppErrorNullRefDevice,
     "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but "
     "your\ncomputer only has a reduced-functionality reference device\ninstalled.  Install "
     "the DirectX SDK to get the full\nreference device.\n"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), MediaNotFoundText},
    {E_OUTOFMEMORY, "Not enough memory."},
    {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
};

// Kept outside the table because it belongs to no single code.
constexpr const char* GenericText =
    "Generic application error. Enable\ndebug output for detailed information.";

} // namespace

// Success codes are not treated specially: S_OK has no row and also gets the generic text.
const char* AppErrorText(HRESULT code) {
    for (const ErrorText& entry : ErrorTexts) {
        // The whole 32-bit value must match, not just the low code part. For example, 0x8200000B
        // finds the media text, while 0x82000002 has no row and runs through to the generic text.
        if (entry.code == code) {
            return entry.text;
        }
    }
    return GenericText;
}

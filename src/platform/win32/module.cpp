// GetModuleHandleA: the program is the one module this system has. Its
// handle is what the entry point hands to the application and what resource
// lookups are given; the resources themselves are found by id alone.
#include "platform/win32/win32.h"

namespace {

// Where the platform loads a program image by default; any non-null value
// that no other handle uses would do.
const HMODULE ProgramModule = reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x00400000u));
constexpr DWORD ErrorModNotFound = 126;

} // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName == nullptr) {
        return ProgramModule;
    }
    SetLastError(ErrorModNotFound);
    return nullptr;
}

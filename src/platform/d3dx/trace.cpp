// The DirectX error trace: one line on standard error per failed call, with
// the HRESULT's name where it is one of the platform's, and optionally the
// same text in a message box.
#include "platform/d3dx/d3dx9.h"
#include "platform/win32/win32.h"

#include <cstdio>

namespace {

struct NamedResult {
    HRESULT hr;
    const char* name;
};

// The # operator takes its argument unexpanded, so the string is the code's name and not its
// number.
#define RD_NAMED(code)                                                                             \
    { code, #code }
// Searched from the top, and the first match wins. The entries written out by hand wrap Win32
// errors; two of them carry the shorter names of the same values, such as E_ACCESSDENIED.
constexpr NamedResult kNames[] = {
    RD_NAMED(S_OK),
    RD_NAMED(S_FALSE),
    RD_NAMED(E_FAIL),
    RD_NAMED(E_OUTOFMEMORY),
    RD_NAMED(E_INVALIDARG),
    RD_NAMED(E_NOTIMPL),
    RD_NAMED(E_NOINTERFACE),
    RD_NAMED(E_POINTER),
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)"},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)"},
    {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "E_ACCESSDENIED"},
    {HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), "E_HANDLE"},
    RD_NAMED(D3DERR_WRONGTEXTUREFORMAT),
    RD_NAMED(D3DERR_UNSUPPORTEDCOLOROPERATION),
    RD_NAMED(D3DERR_UNSUPPORTEDALPHAOPERATION),
    RD_NAMED(D3DERR_TOOMANYOPERATIONS),
    RD_NAMED(D3DERR_CONFLICTINGRENDERSTATE),
    RD_NAMED(D3DERR_UNSUPPORTEDTEXTUREFILTER),
    RD_NAMED(D3DERR_DRIVERINTERNALERROR),
    RD_NAMED(D3DERR_NOTFOUND),
    RD_NAMED(D3DERR_MOREDATA),
    RD_NAMED(D3DERR_DEVICELOST),
    RD_NAMED(D3DERR_DEVICENOTRESET),
    RD_NAMED(D3DERR_NOTAVAILABLE),
    RD_NAMED(D3DERR_OUTOFVIDEOMEMORY),
    RD_NAMED(D3DERR_INVALIDDEVICE),
    RD_NAMED(D3DERR_INVALIDCALL),
    RD_NAMED(D3DERR_DRIVERINVALIDCALL),
    RD_NAMED(D3DERR_WASSTILLDRAWING),
    RD_NAMED(D3DXERR_CANNOTMODIFYINDEXBUFFER),
    RD_NAMED(D3DXERR_INVALIDMESH),
    RD_NAMED(D3DXERR_CANNOTATTRSORT),
    RD_NAMED(D3DXERR_SKINNINGNOTSUPPORTED),
    RD_NAMED(D3DXERR_TOOMANYINFLUENCES),
    RD_NAMED(D3DXERR_INVALIDDATA),
    RD_NAMED(D3DXERR_LOADEDMESHASNODATA),
    RD_NAMED(D3DXERR_DUPLICATENAMEDFRAGMENT),
    RD_NAMED(D3DXERR_CANNOTREMOVELASTITEM),
};
#undef RD_NAMED

} // namespace

// Returns a string literal that the caller must not free, or null for a code outside the table, so
// the result needs a check before printing.
const char* DXGetErrorString9A(HRESULT hr) {
    for (const NamedResult& entry : kNames)
        if (entry.hr == hr)
            return entry.name;
    return nullptr;
}

// Hands hr back unchanged, so a call can stand inside a return statement. Success codes are traced
// as well, since hr is not tested.
HRESULT DXTraceA(const char* file, DWORD line, HRESULT hr, const char* message,
                 BOOL popMessageBox) {
    const char* name = DXGetErrorString9A(hr);
    char text[512];
    std::snprintf(text, sizeof text, "%s(%u): %s hr=0x%08X (%s)", file ? file : "(unknown)",
                  static_cast<unsigned>(line), message ? message : "", static_cast<unsigned>(hr),
                  name ? name : "unknown error");
    std::fprintf(stderr, "%s\n", text);
    // Flushed before the message box, which can block until it is answered.
    std::fflush(stderr);
    if (popMessageBox)
        MessageBoxA(nullptr, text, "Unexpected error encountered", MB_OK | MB_ICONERROR);
    return hr;
}

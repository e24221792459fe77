// The basic Win32 types, result codes and helper macros that every part of
// the system uses. Declarations only; they have the platform's names, sizes
// and values, so the system's code reads as it would on the real platform.
#pragma once

#include <cstddef>
#include <cstdint>

// [SECTION] Integer and pointer types
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using FLOAT = float;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;
using ATOM = WORD;
using COLORREF = DWORD;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;

// QuadPart overlays the two halves, low word first, which fits a little-endian machine: a QuadPart
// of 0x0000000100000002 reads as LowPart 2 and HighPart 1. The sign is carried by HighPart, so
// LowPart is unsigned.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define MAX_PATH 260

// [SECTION] Handles: opaque, distinct pointer types as on the platform
#define RD_DECLARE_HANDLE(name)                                                                    \
    struct name##__ {                                                                              \
        int unused;                                                                                \
    };                                                                                             \
    using name = name##__*
// Every use makes a struct type of its own, so passing an HMENU where an HWND is wanted fails to
// compile. The GDI handles below are plain void pointers and get no such check.
RD_DECLARE_HANDLE(HWND);
RD_DECLARE_HANDLE(HINSTANCE);
RD_DECLARE_HANDLE(HMENU);
RD_DECLARE_HANDLE(HACCEL);
RD_DECLARE_HANDLE(HICON);
RD_DECLARE_HANDLE(HDC);
RD_DECLARE_HANDLE(HKEY);
RD_DECLARE_HANDLE(HMONITOR);
#undef RD_DECLARE_HANDLE
using HANDLE = void*;
using HGDIOBJ = void*; // brushes, fonts and bitmaps are all GDI objects
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HCURSOR = HICON;
using HMODULE = HINSTANCE;

// All bits set, not null: a test against nullptr does not catch it, so compare with this value
// itself.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// [SECTION] Geometry
struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
// right and bottom lie one past the last column and row, so the width is right - left: left 10 and
// right 110 are 100 wide.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPPOINT = POINT*;

// [SECTION] HRESULT
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
// The sign bit is the test, so S_FALSE (1) counts as success. Comparing with S_OK would take it
// for a failure.
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// Severity goes to bit 31, facility to bits 16 and up, the code to the low word: (1, 7, 87) gives
// 0x80070057, which is E_INVALIDARG.
#define MAKE_HRESULT(sev, fac, code)                                                               \
    static_cast<HRESULT>((static_cast<DWORD>(sev) << 31) | (static_cast<DWORD>(fac) << 16) |       \
                         static_cast<DWORD>(code))
// Zero and values already negative as an HRESULT pass through unchanged, so converting twice does
// no harm. Others get facility 7 and the failure bit: 5 becomes 0x80070005. The argument is
// evaluated more than once.
#define HRESULT_FROM_WIN32(x)                                                                      \
    (static_cast<HRESULT>(x) <= 0                                                                  \
         ? static_cast<HRESULT>(x)                                                                 \
         : static_cast<HRESULT>((static_cast<DWORD>(x) & 0x0000FFFFu) | (7u << 16) | 0x80000000u))

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

// These codes are small positive numbers, not HRESULTs: FAILED(ERROR_ACCESS_DENIED) is false.
// Convert them with HRESULT_FROM_WIN32 before testing them that way.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

// [SECTION] Word packing
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xFFFF))
// The low word comes from a and the high word from b, both cut to 16 bits: (0x1234, 0x5678) gives
// 0x56781234.
#define MAKELONG(a, b)                                                                             \
    (static_cast<LONG>(                                                                            \
        static_cast<WORD>(static_cast<DWORD_PTR>(a) & 0xFFFF) |                                    \
        (static_cast<DWORD>(static_cast<WORD>(static_cast<DWORD_PTR>(b) & 0xFFFF)) << 16)))
// The step through DWORD stops sign extension where WPARAM has 64 bits: a high word of 0x8000
// gives 0x80000000 with the upper half clear.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
// Red is in the lowest byte: RGB(255, 128, 0) is 0x000080FF.
#define RGB(r, g, b)                                                                               \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// True for any pointer value below 0x10000, null included, so code that treats null differently
// has to test for it first.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

// Calling-convention and declaration macros are empty here; they are kept so
// that code reads as on the platform.
#define WINAPI
#define CALLBACK
#define APIENTRY

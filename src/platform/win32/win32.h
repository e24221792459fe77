// The Win32 operations the system calls, declared with the platform's names,
// argument orders, constants and results: windows and messages, menus and
// accelerators, dialogs and message boxes, input and cursors, the GDI subset,
// clocks, files, the registry stand-in and the narrow text helpers.
//
// Index
//   [SECTION] Window classes, windows and styles
//   [SECTION] Messages and the queue
//   [SECTION] Menus and accelerators
//   [SECTION] Dialogs and controls
//   [SECTION] Message boxes
//   [SECTION] Input and cursors
//   [SECTION] GDI
//   [SECTION] Time
//   [SECTION] Files
//   [SECTION] Registry
//   [SECTION] Text
//   [SECTION] Common controls
#pragma once

#include "platform/win32/win32_types.h"

// [SECTION] Window classes, windows and styles
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// The size and position fields run cy, cx, y, x, the reverse of CreateWindowExA's arguments, so
// fill them by name. On the platform the lParam of WM_NCCREATE and WM_CREATE points here, and
// lpCreateParams carries that call's last argument.
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// WM_GETMINMAXINFO passes a pointer to this in lParam and the procedure edits it in place. The
// track sizes are those of the whole window, frame included, not of the client area.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Both bits of WS_BORDER and WS_DLGFRAME (0x00800000 | 0x00400000), so a caption test must compare
// the masked style with WS_CAPTION; a nonzero result alone may only mean a border.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
// WS_GROUP and WS_TABSTOP share their bits with WS_MINIMIZEBOX and WS_MAXIMIZEBOX below. The first
// pair applies to controls in a dialog, the second to windows with a caption, so look at the kind
// of window before reading them.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
// Negative indices name the window's built-in values; on the platform, indices from 0 up are byte
// offsets into the cbWndExtra memory. GWL_ and GCL_ numbers overlap (-12 is both GWL_ID and
// GCL_HCURSOR), so each set belongs to its own functions.
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_ID = -12;
constexpr int GWL_USERDATA = -21;
constexpr int GCL_HCURSOR = -12;
constexpr int GCL_HICON = -14;
// The pointer-sized forms: a handle does not fit the 32 bits of
// GetClassLongA on a 64-bit system.
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HICON = -14;

// Places in the stacking order for SetWindowPos's insertAfter, not real windows. They are macros
// because a reinterpret_cast is not allowed in a constant expression.
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))

// The SWP_NO flags switch parts of the call off, so flags of 0 move, resize and restack the
// window. SWP_NOSIZE | SWP_NOMOVE (0x0003) leaves only the restacking, and the coordinates passed
// are then ignored.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

ATOM RegisterClassA(const WNDCLASSA* wndClass);
// The window procedure already runs inside this call, for WM_NCCREATE and WM_CREATE, before the
// caller has the handle. Width and height are those of the outer frame, and for a WS_CHILD window
// the menu argument carries the control's id.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG newLong);
DWORD GetClassLongA(HWND window, int index);
ULONG_PTR GetClassLongPtrA(HWND window, int index);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL ShowWindow(HWND window, int command);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
// Turns a wanted client rectangle into the window rectangle around it, in place. Starting from 0,
// 0 the left and top come out negative for a framed style, so use the differences as width and
// height.
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL ScreenToClient(HWND window, LPPOINT point);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR text, int maxCount);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// A null rect stands for the whole client area. DispatchMessageA calls it that way after every
// WM_PAINT it delivers, since the queue makes up WM_PAINT for as long as the window still needs
// painting.
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL UpdateWindow(HWND window);
HWND GetParent(HWND window);
HWND GetFocus();
HWND SetFocus(HWND window);
HWND GetForegroundWindow();
// System metrics: the primary display's size and the number of displays
// (0 when the program has no display to show windows on).
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CMONITORS = 80;
int GetSystemMetrics(int index);
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HMODULE GetModuleHandleA(LPCSTR moduleName);

// The same number serves as cursor and as icon because the two kinds are looked up apart. On the
// platform these predefined ones are loaded with a null instance.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// [SECTION] Messages and the queue
struct MSG {
    // Null for messages that belong to no window, such as WM_QUIT and the WM_NULL that ends a
    // wait; DispatchMessageA returns 0 for those without calling any procedure.
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Milliseconds of a steady clock, taken when the message is made. The 32-bit count wraps after
    // about 49.7 days, so compare times by unsigned subtraction.
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// GetMessageA also returns this, with a null hwnd, when a window procedure ran during its wait and
// nothing else matched. A message loop therefore has to cope with messages it did not ask for.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
// Held as a flag beside the queue, not as an entry in it, and handed out only if the filter admits
// 0x0012. A loop that filters for keys alone does not see it.
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCACTIVATE = 0x0086;
// The queue treats the whole span from WM_KEYDOWN to WM_SYSCHAR (0x0100 to 0x0106) as keys when a
// menu loop owns the window, so a new constant inside it would be taken by that loop too.
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
// The low word of wParam is the command id. The high word is 0 from a menu, 1 from an accelerator,
// or a control's notification code, with the control's handle in lParam.
constexpr UINT WM_COMMAND = 0x0111;
// The platform uses the low four bits of wParam itself, so mask it with 0xFFF0 before comparing it
// with an SC_ value.
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
// The button flags of the mouse messages' wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr int WHEEL_DELTA = 120;
// The cast through short keeps the sign: a low word of 0xFFF6 gives -10, not 65526. Such
// coordinates occur left of or above the origin, for instance while the mouse is captured.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
#define GET_WHEEL_DELTA_WPARAM(wp) (static_cast<short>(HIWORD(wp)))
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_USER = 0x0400;

// WM_STYLECHANGING / WM_STYLECHANGED: lParam points to the old and new style.
struct STYLESTRUCT {
    DWORD styleOld;
    // A procedure may change this during WM_STYLECHANGING to alter the style about to be set; at
    // WM_STYLECHANGED it is only a report. The wParam is GWL_STYLE or GWL_EXSTYLE.
    DWORD styleNew;
};

// WM_SIZE kinds
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND values
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_MONITORPOWER = 0xF170;

// WM_NCHITTEST results
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;

// WM_POWERBROADCAST events
constexpr WPARAM PBT_APMQUERYSUSPEND = 0x0000;
constexpr WPARAM PBT_APMRESUMESUSPEND = 0x0007;

// WM_ACTIVATE states
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;

constexpr UINT PM_NOREMOVE = 0x0000;
// Without this bit a peek leaves the message queued and the next look finds it again. Keys owned
// by a running menu loop are taken out and handled even then.
constexpr UINT PM_REMOVE = 0x0001;

// An unknown window gives 0 and sets the last error to 1400. As 0 is also an ordinary answer of a
// procedure, the result alone does not tell the two apart.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The message is read only later, so whatever a pointer in wParam or lParam refers to must live
// until then. A null window is accepted, but DispatchMessageA drops such a message.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Returns at once whether or not a message is there. A filter of 0, 0 admits every message. A
// window filter admits posted messages of its children too, but WM_PAINT only for that very
// window.
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
// Has three results: FALSE for WM_QUIT, TRUE for other messages and -1 for a null msg. The -1
// counts as true in a plain loop condition.
BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
// Call it before DispatchMessageA. The character goes to the back of the queue, behind what is
// already posted: the A key without Shift queues WM_CHAR 'a'. With Ctrl held none is queued, yet
// the result is still TRUE.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// Only the latest exit code is kept: two calls before the queue is read give one WM_QUIT, whose
// wParam is the second code. Messages posted earlier are still delivered first to an unfiltered
// loop.
void PostQuitMessage(int exitCode);
// Blocks the one thread, so no host events are pumped and no messages are handled until it
// returns.
void Sleep(DWORD milliseconds);

// [SECTION] Menus and accelerators
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_MOUSESELECT = 0x8000;
constexpr UINT MF_SEPARATOR = 0x0800;

// WM_MENUCHAR answers (high word)
constexpr LRESULT MNC_IGNORE = 0;
// Belongs in the high word of the answer to WM_MENUCHAR, so closing the menu is 1 << 16, or
// 0x00010000; a plain 1 would read as MNC_IGNORE.
constexpr LRESULT MNC_CLOSE = 1;
constexpr LRESULT MNC_EXECUTE = 2;
constexpr LRESULT MNC_SELECT = 3;

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
HMENU GetMenu(HWND window);
// On the platform the menu being replaced is not destroyed, so the caller keeps it and must pass
// it to DestroyMenu. A null menu takes the bar away, which changes the client area's height.
BOOL SetMenu(HWND window, HMENU menu);
BOOL DestroyMenu(HMENU menu);
BOOL DrawMenuBar(HWND window);

// Accelerator flags (fVirt)
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt;
    // A VK_ code when fVirt has FVIRTKEY, otherwise a character code.
    WORD key;
    WORD cmd;
};

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR tableName);
// Call it before TranslateMessage and DispatchMessageA and skip both when the result is nonzero;
// otherwise the same key acts once as a command and again as a key.
int TranslateAcceleratorA(HWND window, HACCEL table, LPMSG msg);
BOOL DestroyAcceleratorTable(HACCEL table);

// [SECTION] Dialogs and controls
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Window styles of dialogs and controls
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_CENTER = 0x0800;
// The button kinds are numbers in the low four bits, not flags: BS_AUTORADIOBUTTON (0x9) also
// contains the bit of BS_DEFPUSHBUTTON (0x1). Compare style & 0xF with the kind.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD CBS_SORT = 0x100;
constexpr DWORD SS_LEFT = 0x0;

// Button states
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr WORD BN_CLICKED = 0;

// Combo-box messages and notifications
constexpr UINT CB_GETEDITSEL = 0x0140;
// With CBS_SORT the new text lands at its sorted place, so use the returned index for
// CB_SETITEMDATA instead of assuming the end of the list. CB_INSERTSTRING does not sort.
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
// The length leaves out the terminator, so the buffer for CB_GETLBTEXT needs one byte more.
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
// An index of -1 clears the selection. The platform sends no CBN_SELCHANGE for this message, so
// code that depends on the new choice has to be run by the caller.
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;
constexpr WORD CBN_SELCHANGE = 1;

// Returns only after the dialog has ended, with the value given to EndDialog; initParam reaches
// the dialog procedure as the lParam of WM_INITDIALOG. Other windows' procedures can run
// meanwhile, so the owner's state may have changed on return.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                        LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
// The dialog's keyboard interface for a message of the dialog or its
// controls: Tab / Shift+Tab through the WS_TABSTOP controls, arrows in a
// closed combo box and a radio group, Alt+Down opening a combo box, Space on
// a button, Alt+letter for the controls' & mnemonics, Enter and Esc. TRUE
// when the message was taken.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
UINT IsDlgButtonChecked(HWND dialog, int id);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// [SECTION] Message boxes
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONHAND = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x00000020;
// The icon kinds are numbers too: 0x30 is the bits of MB_ICONERROR and MB_ICONQUESTION together,
// so mask with 0xF0 and compare.
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x00000040;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// [SECTION] Input and cursors
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12; // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
// Letters and digits are their ASCII capitals: 'A' (0x41) .. 'Z', '0' .. '9'.

SHORT GetAsyncKeyState(int virtualKey);
// The high bit (0x8000) means down. The state follows the key messages already read, unlike
// GetAsyncKeyState, which asks about the present moment; this is why TranslateMessage can pair a
// queued key with the right Shift state.
SHORT GetKeyState(int virtualKey);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
HCURSOR SetCursor(HCURSOR cursor);
// Adjusts a counter, and the cursor shows while it is 0 or more. Two hiding calls need two showing
// calls to undo them.
int ShowCursor(BOOL show);
BOOL ClipCursor(const RECT* rect);

// [SECTION] GDI
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // Positive means the bottom row comes first in memory, negative the top row. Rows are padded
    // to 4 bytes: 5 pixels of 24 bits take 15 bytes and occupy 16.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
// Blue comes first, so on a little-endian machine the four bytes read as 0xAARRGGBB, the layout of
// IconResource pixels. A COLORREF has red in its low byte instead, so the two need converting.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr int MM_TEXT = 1;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD NONANTIALIASED_QUALITY = 3;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FIXED_PITCH = 1;
constexpr DWORD VARIABLE_PITCH = 2;
constexpr DWORD FF_DONTCARE = 0;

constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_RIGHT = 2;
// Contains the bit of TA_RIGHT, as TA_BASELINE (24) contains that of TA_BOTTOM (8); compare masked
// values rather than testing single bits.
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_NOCLIP = 0x00000100;
// Measures instead of drawing and writes the needed size back into rect.
constexpr UINT DT_CALCRECT = 0x00000400;

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

constexpr int OPAQUE = 2;
constexpr int TRANSPARENT = 1;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// Meant for WM_PAINT only: it also validates the window's update region, and each call needs its
// EndPaint. Outside WM_PAINT the pair is GetDC and ReleaseDC.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// The pointer stored in bits refers to memory that belongs to the bitmap and ends with
// DeleteObject.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
int SetMapMode(HDC dc, int mode);
int GetDeviceCaps(HDC dc, int index);
// The product is formed in 64 bits, so it cannot overflow before the division. A 10-point font at
// 96 dots per inch is MulDiv(10, 96, 72): (960 + 36) / 72 gives 13. A result of -1 may be an error
// or a true quotient.
int MulDiv(int number, int numerator, int denominator);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
// Returns the object selected before. Put that one back before deleting the new object, since an
// object still selected into a context must not be deleted.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
UINT SetTextAlign(HDC dc, UINT align);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT* dx);
int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);
// The two bitmaps it places in ICONINFO are new copies on the platform; the caller has to free
// both with DeleteObject.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
int GetObjectA(HGDIOBJ object, int bufferSize, LPVOID buffer);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info,
              UINT usage);

// [SECTION] Time
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
DWORD timeGetTime();
DWORD GetTickCount();

// [SECTION] Files
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

struct SECURITY_ATTRIBUTES;

DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
// Failure is INVALID_HANDLE_VALUE on the platform, not null, so a null test misses it.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   SECURITY_ATTRIBUTES* securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped);
DWORD GetFileSize(HANDLE file, DWORD* fileSizeHigh);
BOOL CloseHandle(HANDLE object);
DWORD GetLastError();
void SetLastError(DWORD error);
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);

// [SECTION] Registry
// A read-only stand-in: HKEY_LOCAL_MACHINE "Software\Microsoft\DirectX SDK"
// holds "DX9SDK Samples Path", taken from the environment variable
// ROUGHDIFFUSE_SDK_PATH when it is set. Nothing else exists.
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD REG_SZ = 1;
using REGSAM = DWORD;

// Reports through its return value, not through SetLastError, and ignores options and desired. The
// result is set to null before the key is looked up, so it holds no stale handle after a failure.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, HKEY* result);
// Call it with null data to learn the size, then with a buffer. For the text "/sdk" the size is 5,
// terminator included; a buffer of 4 gives ERROR_MORE_DATA, stores 5 in dataSize and leaves data
// untouched.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);
LONG RegCloseKey(HKEY key);

// [SECTION] Text
LPSTR lstrcpyA(LPSTR destination, LPCSTR source);
// The limit counts the terminator: "hello" with maxLength 4 becomes "hel". With 0 or less the
// destination is left as it was, which may mean without a terminator.
LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int maxLength);
LPSTR lstrcatA(LPSTR destination, LPCSTR source);
int lstrlenA(LPCSTR text);
int lstrcmpA(LPCSTR a, LPCSTR b);
// Takes no buffer size, so give it room for 1024 bytes; longer output is cut to 1023 characters.
// "%05d" with -42 gives "-0042", as the sign goes before the zeros. An unsupported type such as
// "%f" is copied as text and consumes no argument, so later conversions read the wrong ones.
int wsprintfA(LPSTR buffer, LPCSTR format, ...);

// [SECTION] Common controls
void InitCommonControls();

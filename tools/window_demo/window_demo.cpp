// window_demo: the window layer on the interactive host, without a device.
// It opens a window as the shell does (class, menu 141, accelerators 113),
// presents a picture into the client area the way the device presents its
// frames, and reports on stdout what reaches its window procedure:
//
//   ready <window x> <window y> <width> <height>
//   command <id>            (40002 config display, 40003 toggle, 40006 exit)
//   menu open / menu closed
//   dialog open <controls>  (dialog 144, every control of the template)
//   dialog result <code>    (1 OK, 2 Cancel)
//   size <kind> <width> <height>
//   active <0|1>            (WM_ACTIVATEAPP)
//   sizemove enter / sizemove exit
//   fullscreen <0|1> lost <0|1>
//
// F2 (or File > Config display...) shows the "Direct3D Settings" dialog with
// a few entries in its lists; Alt+Enter switches to fullscreen and back; Esc,
// Alt+X, File > Exit and the close box end the program with exit code 0.
#include <epoxy/gl.h>

#include <cstdio>
#include <vector>

#include "platform/host/host.h"
#include "platform/win32/win32.h"

namespace {

HWND g_window = nullptr;
HMENU g_savedMenu = nullptr;
RECT g_windowedBounds{};
unsigned g_picture = 0;
constexpr int kPictureSize = 64;

void Say(const char* format, int a = 0, int b = 0, int c = 0, int d = 0) {
    std::printf(format, a, b, c, d);
    std::printf("\n");
    std::fflush(stdout);
}

// A picture that shows which way is up and how it is stretched: a warm
// gradient across, cool down, a white band along the top.
void MakePicture() {
    std::vector<std::uint8_t> texels(kPictureSize * kPictureSize * 4);
    for (int y = 0; y < kPictureSize; ++y) {
        for (int x = 0; x < kPictureSize; ++x) {
            std::uint8_t* t = &texels[(y * kPictureSize + x) * 4];
            const bool band = y < 6;
            t[0] = band ? 255 : static_cast<std::uint8_t>(60 + x * 3);
            t[1] = band ? 255 : static_cast<std::uint8_t>(40 + y * 2);
            t[2] = band ? 255 : static_cast<std::uint8_t>(200 - y * 2);
            t[3] = 255;
        }
    }
    rd::host::MakeContextCurrent(g_window);
    glGenTextures(1, &g_picture);
    glBindTexture(GL_TEXTURE_2D, g_picture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPictureSize, kPictureSize, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void AddItem(HWND dialog, int id, const char* text, LPARAM data) {
    const LRESULT i =
        SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(i), data);
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, 0, 0);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        AddItem(dialog, 1002, "llvmpipe (LLVM, 256 bits)", 0);
        AddItem(dialog, 1000, "HAL", 1);
        AddItem(dialog, 1000, "REF", 2);
        AddItem(dialog, 1003, "D3DFMT_X8R8G8B8", 22);
        AddItem(dialog, 1004, "640 by 480", MAKELONG(640, 480));
        AddItem(dialog, 1004, "1024 by 768", MAKELONG(1024, 768));
        AddItem(dialog, 1006, "Default Rate", 0);
        AddItem(dialog, 1007, "D3DFMT_X8R8G8B8", 22);
        AddItem(dialog, 1008, "D3DFMT_D24S8", 75);
        AddItem(dialog, 1005, "D3DMULTISAMPLE_NONE", 0);
        AddItem(dialog, 1011, "0", 0);
        AddItem(dialog, 1009, "HARDWARE_VP", 2);
        AddItem(dialog, 1010, "D3DPRESENT_INTERVAL_DEFAULT", 0);
        CheckRadioButton(dialog, 1016, 1018, 1016);
        int controls = 0;
        const int ids[] = {1002, 1000, 1016, 1018, 1003, 1004, 1006,    1007,
                           1008, 1005, 1011, 1009, 1010, IDOK, IDCANCEL};
        for (int id : ids)
            controls += GetDlgItem(dialog, id) ? 1 : 0;
        Say("dialog open %d", controls);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

// What the shell and the device do for Alt+Enter: the popup style without
// menu and a fullscreen host window, and back to the window as it was.
void ToggleFullscreen(HWND window) {
    SDL_Window* sdl = rd::host::SdlWindowOf(window);
    if (!g_savedMenu) {
        GetWindowRect(window, &g_windowedBounds);
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
        g_savedMenu = GetMenu(window);
        SetMenu(window, nullptr);
        if (sdl)
            SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN);
    } else {
        if (sdl)
            SDL_SetWindowFullscreen(sdl, 0);
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        SetMenu(window, g_savedMenu);
        g_savedMenu = nullptr;
        const RECT& b = g_windowedBounds;
        SetWindowPos(window, HWND_NOTOPMOST, b.left, b.top, b.right - b.left, b.bottom - b.top,
                     SWP_SHOWWINDOW);
    }
    InvalidateRect(window, nullptr, FALSE);
    Say("fullscreen %d lost %d", g_savedMenu ? 1 : 0, rd::host::HasLostDisplay(window) ? 1 : 0);
}

void Present() {
    if (g_picture)
        rd::host::PresentFrame(g_window, g_picture, kPictureSize, kPictureSize, 1);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {100, 100};
        break;
    case WM_SIZE:
        Say("size %d %d %d", static_cast<int>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_PAINT:
        Present();
        break;
    case WM_ENTERSIZEMOVE:
        Say("sizemove enter");
        break;
    case WM_EXITSIZEMOVE:
        Say("sizemove exit");
        break;
    case WM_ACTIVATEAPP:
        Say("active %d", static_cast<int>(wParam));
        break;
    case WM_ENTERMENULOOP:
        Say("menu open");
        break;
    case WM_EXITMENULOOP:
        Say("menu closed");
        break;
    case WM_COMMAND:
        Say("command %d", LOWORD(wParam));
        if (LOWORD(wParam) == 40002) {
            const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(144),
                                                   window, &DialogProc, 0);
            Say("dialog result %d", static_cast<int>(result));
        } else if (LOWORD(wParam) == 40003) {
            ToggleFullscreen(window);
        } else if (LOWORD(wParam) == 40006) {
            SendMessageA(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_CLOSE:
        if (g_picture) {
            rd::host::MakeContextCurrent(window);
            rd::host::ForgetFrame(window);
            glDeleteTextures(1, &g_picture);
            g_picture = 0;
        }
        DestroyMenu(GetMenu(window));
        if (g_savedMenu)
            DestroyMenu(g_savedMenu);
        DestroyWindow(window);
        PostQuitMessage(0);
        g_window = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int main() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &WindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(101));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Window Demo";
    RegisterClassA(&wc);
    RECT rect;
    SetRect(&rect, 0, 0, 512, 384);
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW | WS_VISIBLE, TRUE);
    g_window = CreateWindowExA(0, "Window Demo", "Window Demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               CW_USEDEFAULT, CW_USEDEFAULT, rect.right - rect.left,
                               rect.bottom - rect.top, nullptr,
                               LoadMenuA(instance, MAKEINTRESOURCEA(141)), instance, nullptr);
    if (!g_window) {
        MessageBoxA(nullptr, "The window could not be created.", "Window Demo", MB_ICONERROR);
        return 1;
    }
    MakePicture();
    RECT bounds{};
    GetWindowRect(g_window, &bounds);
    Say("ready %d %d %d %d", bounds.left, bounds.top, bounds.right - bounds.left,
        bounds.bottom - bounds.top);

    const HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(113));
    MSG msg{};
    // The program waits for its messages (as the shell does while paused),
    // so the host repaints the menu bar over the last picture by itself.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (!accelerators || !g_window || !TranslateAcceleratorA(g_window, accelerators, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (accelerators)
        DestroyAcceleratorTable(accelerators);
    Say("exit %d", static_cast<int>(msg.wParam));
    return static_cast<int>(msg.wParam);
}

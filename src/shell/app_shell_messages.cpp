// AppShell: the main window's message handling and the resize that follows a
// drag, a restore or a maximise.
#include "shell/app_shell.h"

namespace {

constexpr LONG MinimumTrackSize = 100;

// System commands a fullscreen window swallows: moving, sizing, maximising,
// the window menu and the monitor power-off.
bool IsSwallowedInFullscreen(WPARAM command) {
    return command == SC_SIZE || command == SC_MOVE || command == SC_MAXIMIZE ||
           command == SC_KEYMENU || command == SC_MONITORPOWER;
}

} // namespace

// A break hands the message on to DefWindowProcA; a return keeps it from the default handling.
LRESULT AppShell::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (windowed && window != nullptr) {
            // Kept up to date so that UpdateWindowForMode puts the current style back after
            // fullscreen mode.
            windowedStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
        }
        if (wParam == SIZE_MINIMIZED) {
            if (clipCursorWhenFullscreen && !windowed) {
                ClipCursor(nullptr);
            }
            // Held until the window is restored or maximised. Those branches release it only when
            // minimized is set, which keeps the pause count balanced.
            Pause(true);
            minimized = true;
            maximized = false;
        } else if (wParam == SIZE_MAXIMIZED) {
            if (minimized) {
                Pause(false);
            }
            minimized = false;
            maximized = true;
            HandleResize();
        } else if (wParam == SIZE_RESTORED) {
            if (maximized) {
                maximized = false;
                HandleResize();
            } else if (minimized) {
                Pause(false);
                minimized = false;
                HandleResize();
            }
            // Otherwise the user is dragging: the size is acted on at
            // WM_EXITSIZEMOVE.
        }
        break;

    case WM_PAINT:
        // While paused in a window, show the last scene again.
        if (d3dDevice != nullptr && !active && windowed && deviceObjectsInited &&
            deviceObjectsRestored) {
            OnFrameRender();
            d3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
        }
        // DefWindowProcA must still see the message: it validates the painted area, and without
        // that Windows would keep sending WM_PAINT.
        break;

    case WM_CLOSE: {
        // The device goes before the Direct3D object that made it, and while its window still
        // exists. OnShutdown then runs with both gone.
        ReleaseDevice();
        if (direct3D != nullptr) {
            direct3D->Release();
            direct3D = nullptr;
        }
        OnShutdown();
        HMENU menu = GetMenu(hwnd);
        if (menu != nullptr) {
            DestroyMenu(menu);
        }
        // Closed in fullscreen mode the menu is detached; it goes as well.
        if (savedMenu != nullptr) {
            DestroyMenu(savedMenu);
            savedMenu = nullptr;
        }
        DestroyWindow(hwnd);
        PostQuitMessage(0);
        // Run and ReportError test this member, so from here on no accelerator is translated and
        // no further WM_CLOSE is sent.
        window = nullptr;
        return 0;
    }

    case WM_SETCURSOR:
        if (active && !windowed) {
            // Hides the Windows pointer. Returning TRUE below stops DefWindowProcA from setting
            // the class cursor again.
            SetCursor(nullptr);
            if (showCursorWhenFullscreen && d3dDevice != nullptr) {
                d3dDevice->ShowCursor(TRUE);
            }
            return TRUE;
        }
        break;

    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = MinimumTrackSize;
        info->ptMinTrackSize.y = MinimumTrackSize;
        break;
    }

    case WM_NCHITTEST:
        if (!windowed) {
            // With the whole window reported as client area there is no border or caption to drag.
            return HTCLIENT;
        }
        break;

    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case CommandChangeDevice:
            Pause(true);
            ChooseNewDevice();
            Pause(false);
            return 0;
        case CommandToggleFullscreen:
            // When ToggleFullscreen fails, its own pause stays, so the count ends at 1 instead of
            // 0 and Run draws no further frame.
            Pause(true);
            if (FAILED(ToggleFullscreen())) {
                ReportError(AppErrorResetFailed, ReportFatal);
            }
            Pause(false);
            return 0;
        case CommandExit:
            SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        default:
            break;
        }
        break;

    case WM_SYSCOMMAND:
        if (!windowed && IsSwallowedInFullscreen(wParam)) {
            return 1;
        }
        break;

    case WM_MOUSEMOVE:
        if (active && d3dDevice != nullptr) {
            POINT pt;
            GetCursorPos(&pt);
            // Direct3D expects desktop coordinates in a window and back buffer coordinates in
            // fullscreen mode.
            if (!windowed) {
                ScreenToClient(window, &pt);
            }
            d3dDevice->SetCursorPosition(pt.x, pt.y, 0);
        }
        break;

    case WM_ENTERMENULOOP:
        Pause(true);
        break;

    case WM_EXITMENULOOP:
        Pause(false);
        break;

    case WM_POWERBROADCAST:
        if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) {
            return TRUE;
        }
        break;

    case WM_ENTERSIZEMOVE:
        Pause(true);
        break;

    case WM_EXITSIZEMOVE:
        Pause(false);
        HandleResize();
        break;

    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HRESULT AppShell::HandleResize() {
    const RECT oldClient = clientRect;
    // Set during a fullscreen switch. Returning here also keeps windowBounds from taking on the
    // fullscreen rectangle, since PlaceAtWindowedBounds needs the windowed one later.
    if (ignoreSizeChange) {
        return S_OK;
    }

    GetWindowRect(window, &windowBounds);
    GetClientRect(window, &clientRect);
    const LONG width = clientRect.right - clientRect.left;
    const LONG height = clientRect.bottom - clientRect.top;
    if (width == oldClient.right - oldClient.left && height == oldClient.bottom - oldClient.top) {
        return S_OK; // a move, or a size message without a size change
    }

    Pause(true);
    // Growing the client area from 400 by 300 to 640 by 480 changes just these two fields; the
    // others keep what BuildPresentParameters set. Without a device the size is only recorded.
    presentParams.BackBufferWidth = static_cast<UINT>(width);
    presentParams.BackBufferHeight = static_cast<UINT>(height);

    HRESULT hr = S_OK;
    if (d3dDevice != nullptr) {
        hr = ResetDevice();
        if (FAILED(hr)) {
            // Running out of video memory keeps its own code; other failures are reported as
            // AppErrorResetFailed.
            if (hr != D3DERR_OUTOFVIDEOMEMORY) {
                hr = AppErrorResetFailed;
            }
            ReportError(hr, ReportFatal);
        }
    }
    Pause(false);
    return hr;
}

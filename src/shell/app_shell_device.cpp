// AppShell: the device's life. Creation from the current settings with the
// fall back to the reference device, the presentation parameters, reset,
// the windowed/fullscreen switch, the change of device through the settings
// dialog, and release. Around every change the device hooks run in pairs:
// OnDeviceCreated/OnDeviceDestroyed bracket a device, OnDeviceReset/
// OnDeviceLost bracket every stretch between resets.
#include <cstring>

#include "settings_dialog/settings_dialog.h"
#include "shell/app_shell.h"
#include "shell/vertex_processing_flags.h"
#include "util/d3d_helpers.h"
#include "util/frame_timer.h"
#include "util/media_search.h"

namespace {

constexpr DWORD FullscreenStyle = WS_POPUP | WS_SYSMENU | WS_VISIBLE;

// Freezes the time again after a reset or device change while frames do not
// move, so that the next frame is updated once with a frame delta of 0.
void RestartFrozenTimer() {
    FrameTimer(StartTimer);
    FrameTimer(StopTimer);
}

} // namespace

HRESULT AppShell::UpdateWindowForMode() {
    if (windowed) {
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(windowedStyle));
        if (savedMenu != nullptr) {
            SetMenu(window, savedMenu);
            savedMenu = nullptr;
        }
    } else {
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(FullscreenStyle));
        if (savedMenu == nullptr) {
            savedMenu = GetMenu(window);
            SetMenu(window, nullptr);
        }
    }
    return S_OK;
}

void AppShell::BuildPresentParameters() {
    const D3DDISPLAYMODE mode = settings.CurrentDisplayMode();
    if (windowed) {
        presentParams.BackBufferWidth = static_cast<UINT>(clientRect.right - clientRect.left);
        presentParams.BackBufferHeight = static_cast<UINT>(clientRect.bottom - clientRect.top);
        presentParams.FullScreen_RefreshRateInHz = 0;
    } else {
        presentParams.BackBufferWidth = mode.Width;
        presentParams.BackBufferHeight = mode.Height;
        presentParams.FullScreen_RefreshRateInHz =
            settings.fullscreenChoice.displayMode.RefreshRate;
    }
    presentParams.BackBufferFormat = settings.CurrentCombo()->backBufferFormat;
    presentParams.BackBufferCount = 1;
    presentParams.MultiSampleType = settings.CurrentMultisampleType();
    presentParams.MultiSampleQuality = settings.CurrentMultisampleQuality();
    presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParams.hDeviceWindow = window;
    presentParams.Windowed = settings.isWindowed ? TRUE : FALSE;
    presentParams.EnableAutoDepthStencil = catalog.usesDepthBuffer ? TRUE : FALSE;
    if (catalog.usesDepthBuffer) {
        presentParams.AutoDepthStencilFormat = settings.CurrentDepthStencilFormat();
        presentParams.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    } else {
        presentParams.Flags = 0;
    }
    presentParams.PresentationInterval = settings.CurrentPresentInterval();
}

void AppShell::BuildDeviceStats() {
    constexpr size_t limit = sizeof(deviceStats) - 1; // 89 characters
    const DeviceRecord* device = settings.CurrentDevice();
    const bool hal = device->deviceType == D3DDEVTYPE_HAL;

    const char* typeName = "";
    switch (device->deviceType) {
    case D3DDEVTYPE_HAL:
        typeName = "HAL";
        break;
    case D3DDEVTYPE_REF:
        typeName = "REF";
        break;
    case D3DDEVTYPE_SW:
        typeName = "SW";
        break;
    default:
        break;
    }
    std::strcpy(deviceStats, typeName);

    const char* vp = "";
    if ((behaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) &&
        (behaviorFlags & D3DCREATE_PUREDEVICE)) {
        vp = hal ? " (pure hw vp)" : " (simulated pure hw vp)";
    } else if (behaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) {
        vp = hal ? " (hw vp)" : " (simulated hw vp)";
    } else if (behaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING) {
        vp = hal ? " (mixed vp)" : " (simulated mixed vp)";
    } else if (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) {
        vp = " (sw vp)";
    }
    std::strcat(deviceStats, vp);

    if (hal) {
        char szDescription[512];
        CopyTextBounded(szDescription, settings.CurrentAdapter()->identifier.Description,
                        static_cast<int>(sizeof(szDescription)));
        std::strncat(deviceStats, ": ", limit - std::strlen(deviceStats));
        std::strncat(deviceStats, szDescription, limit - std::strlen(deviceStats));
    }
}

void AppShell::ReadBackBufferAndCursor() {
    IDirect3DSurface9* backBuffer = nullptr;
    d3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    if (backBuffer != nullptr) {
        backBuffer->GetDesc(&backBufferDesc);
        backBuffer->Release();
    }

    if (showCursorWhenFullscreen && !windowed) {
        // The pointer-sized form: a handle cut to 32 bits names nothing.
        const HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCL_HCURSOR));
        SetDeviceCursor(d3dDevice, cursor, true);
        d3dDevice->ShowCursor(TRUE);
    }
    if (clipCursorWhenFullscreen) {
        if (!windowed) {
            RECT bounds;
            GetWindowRect(window, &bounds);
            ClipCursor(&bounds);
        } else {
            ClipCursor(nullptr);
        }
    }
}

HRESULT AppShell::InitializeDevice() {
    const DeviceRecord* device = settings.CurrentDevice();
    windowed = settings.isWindowed;
    UpdateWindowForMode();
    BuildPresentParameters();

    if (device->caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE) {
        ReportError(AppErrorNullRefDevice, ReportWarning);
    }

    const DWORD flags = BehaviorFlagsFor(settings.CurrentVertexProcessing());
    HRESULT hr = direct3D->CreateDevice(settings.CurrentAdapterOrdinal(), device->deviceType,
                                        focusWindow, flags, &presentParams, &d3dDevice);
    if (SUCCEEDED(hr)) {
        if (windowed) {
            // Back where the window was in windowed mode.
            PlaceAtWindowedBounds();
        }
        d3dDevice->GetDeviceCaps(&caps);
        behaviorFlags = flags;
        BuildDeviceStats();
        ReadBackBufferAndCursor();

        hr = OnDeviceCreated();
        if (FAILED(hr)) {
            OnDeviceDestroyed();
        } else {
            deviceObjectsInited = true;
            hr = OnDeviceReset();
            if (FAILED(hr)) {
                OnDeviceLost();
            } else {
                deviceObjectsRestored = true;
                return S_OK;
            }
        }
        // Runs OnDeviceDestroyed once more only when OnDeviceReset failed.
        ReleaseDevice();
    }

    // A HAL device that cannot be made (and not for want of media) is tried
    // once more as the reference device, in a window.
    if (hr != AppErrorMediaNotFound && hr != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) &&
        device->deviceType == D3DDEVTYPE_HAL && FindBestWindowedChoice(false, true)) {
        windowed = true;
        UpdateWindowForMode();
        PlaceAtWindowedBounds();
        ReportError(hr, ReportSwitchToReference);
        return InitializeDevice();
    }
    return hr;
}

HRESULT AppShell::ResetDevice() {
    if (deviceObjectsRestored) {
        deviceObjectsRestored = false;
        OnDeviceLost();
    }

    HRESULT hr = d3dDevice->Reset(&presentParams);
    if (FAILED(hr)) {
        return hr;
    }

    ReadBackBufferAndCursor();

    hr = OnDeviceReset();
    if (FAILED(hr)) {
        OnDeviceLost();
        return hr;
    }
    deviceObjectsRestored = true;

    if (!frameMoving) {
        singleStep = true;
        RestartFrozenTimer();
    }
    return S_OK;
}

HRESULT AppShell::ToggleFullscreen() {
    // A half that was never filled (no fullscreen combination on this
    // machine, or no windowed one) has nothing to create a device from: the
    // switch is refused quietly and the device stays as it is.
    const ModeChoice& other = windowed ? settings.fullscreenChoice : settings.windowedChoice;
    if (other.combo == nullptr) {
        return S_OK;
    }

    const UINT oldAdapterOrdinal = settings.CurrentAdapterOrdinal();
    const D3DDEVTYPE oldDeviceType = settings.CurrentDeviceType();

    Pause(true);
    ignoreSizeChange = true; // the style changes and moves below must not reset

    windowed = !windowed;
    settings.isWindowed = windowed;
    UpdateWindowForMode();

    HRESULT hr;
    if (settings.CurrentAdapterOrdinal() == oldAdapterOrdinal &&
        settings.CurrentDeviceType() == oldDeviceType) {
        BuildPresentParameters();
        hr = ResetDevice();
    } else {
        ReleaseDevice();
        hr = InitializeDevice();
    }

    if (SUCCEEDED(hr)) {
        ignoreSizeChange = false;
        if (windowed) {
            PlaceAtWindowedBounds();
        }
        Pause(false);
        return S_OK;
    }

    if (hr != D3DERR_OUTOFVIDEOMEMORY) {
        hr = AppErrorResetFailed;
    }
    ignoreSizeChange = false;
    FallBackToWindowed();
    // The pause stays: the fatal report closes the window.
    return ReportError(hr, ReportFatal);
}

HRESULT AppShell::ChooseNewDevice() {
    if (!windowed) {
        // The dialog is shown on the desktop.
        if (FAILED(ToggleFullscreen())) {
            ReportError(AppErrorResetFailed, ReportFatal);
            return E_FAIL;
        }
    }

    SettingsDialog dialog(&catalog, settings);
    if (dialog.RunModal(window) != IDOK) {
        return S_OK;
    }

    // Even an unchanged choice releases and recreates the device.
    dialog.GetFinalSettings(&settings);
    windowed = settings.isWindowed;

    ReleaseDevice();
    HRESULT hr = InitializeDevice();
    if (FAILED(hr)) {
        if (hr != D3DERR_OUTOFVIDEOMEMORY) {
            hr = AppErrorResetFailed;
        }
        FallBackToWindowed();
        return ReportError(hr, ReportFatal);
    }

    if (!frameMoving) {
        singleStep = true;
        RestartFrozenTimer();
    }
    return S_OK;
}

void AppShell::PlaceAtWindowedBounds() {
    SetWindowPos(window, HWND_NOTOPMOST, windowBounds.left, windowBounds.top,
                 windowBounds.right - windowBounds.left, windowBounds.bottom - windowBounds.top,
                 SWP_SHOWWINDOW);
}

void AppShell::FallBackToWindowed() {
    if (windowed) {
        return;
    }
    windowed = true;
    settings.isWindowed = true;
    UpdateWindowForMode();
    PlaceAtWindowedBounds();
}

HRESULT AppShell::ForceWindowed() {
    if (windowed) {
        return S_OK;
    }
    if (!FindBestWindowedChoice(false, false)) {
        return E_FAIL;
    }
    windowed = true;
    Pause(true);

    ReleaseDevice();
    HRESULT hr = InitializeDevice();
    if (FAILED(hr)) {
        return ReportError(hr, ReportFatal); // the pause stays: the report closes
    }
    Pause(false);
    return S_OK;
}

void AppShell::ReleaseDevice() {
    if (d3dDevice == nullptr) {
        return;
    }
    if (deviceObjectsRestored) {
        deviceObjectsRestored = false;
        OnDeviceLost();
    }
    if (deviceObjectsInited) {
        deviceObjectsInited = false;
        OnDeviceDestroyed();
    }
    // Forgotten before the report: the fatal report closes the window, and
    // the close handling runs this again, which must find no device.
    const ULONG remaining = d3dDevice->Release();
    d3dDevice = nullptr;
    if (remaining != 0) {
        ReportError(AppErrorNonZeroRefCount, ReportFatal);
    }
}

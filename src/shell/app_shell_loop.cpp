// AppShell: construction, the default hooks, the two static entry points,
// creation, the message loop, the per-frame step and pausing.
#include "shell/app_shell.h"
#include "shell/vertex_processing_flags.h"
#include "util/frame_timer.h"

namespace {

constexpr char WindowClassName[] = "D3D Window";
constexpr DWORD LostDevicePollMilliseconds = 100;

} // namespace

// [SECTION] Construction and the default hooks

AppShell::AppShell()
    : settings{}, windowed(true), active(false), deviceLost(false), minimized(false),
      maximized(false), ignoreSizeChange(false), deviceObjectsInited(false),
      deviceObjectsRestored(false), frameMoving(true), singleStep(false), presentParams{},
      window(nullptr), focusWindow(nullptr), savedMenu(nullptr), direct3D(nullptr),
      d3dDevice(nullptr), caps{}, backBufferDesc{}, behaviorFlags(0),
      windowedStyle(0), windowBounds{}, clientRect{}, appTime(0.0f), elapsedTime(0.0f),
      fps(0.0f), deviceStats{}, frameStats{}, windowTitle("D3D9 Application"), creationWidth(400),
      creationHeight(300), showCursorWhenFullscreen(false), clipCursorWhenFullscreen(false),
      startFullscreen(false) {
    // The static WindowProcedure and DeviceCheckBridge reach the object through this pointer, so
    // it has to be set before Create enumerates devices or makes a window. The shell constructed
    // last is the one that receives the messages.
    currentApp = this;
    // Not through the virtual table: the derived part does not exist yet.
    // The object stays paused until Create succeeds.
    AppShell::Pause(true);
}

// The window, the device and the Direct3D object are released by the close
// handling; only the catalogue goes with the object.
AppShell::~AppShell() = default;

HRESULT AppShell::CheckDevice(const D3DCAPS9*, DWORD, D3DFORMAT) {
    return S_OK;
}
HRESULT AppShell::OnStartup() {
    return S_OK;
}
HRESULT AppShell::OnDeviceCreated() {
    return S_OK;
}
// When an override fails, InitializeDevice and ResetDevice still call OnDeviceLost, so
// OnDeviceLost must cope with objects that were only partly built. OnDeviceDestroyed is called
// after a failed OnDeviceCreated in the same way.
HRESULT AppShell::OnDeviceReset() {
    return S_OK;
}
HRESULT AppShell::OnFrameUpdate() {
    return S_OK;
}
// WM_PAINT also calls this while the shell is paused, with no OnFrameUpdate before it, so drawing
// must not rely on a fresh update.
HRESULT AppShell::OnFrameRender() {
    return S_OK;
}
HRESULT AppShell::OnDeviceLost() {
    return S_OK;
}
HRESULT AppShell::OnDeviceDestroyed() {
    return S_OK;
}
HRESULT AppShell::OnShutdown() {
    return S_OK;
}

// [SECTION] Static entry points

LRESULT AppShell::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return currentApp->HandleMessage(window, message, wParam, lParam);
}

// Turns the vertex processing kind into the creation flags that CheckDevice takes, and its HRESULT
// into a yes or no. It is static so that the catalogue can hold it as a plain function.
bool AppShell::DeviceCheckBridge(D3DCAPS9* caps, VertexProcessingKind kind,
                                 D3DFORMAT backBufferFormat) {
    return SUCCEEDED(currentApp->CheckDevice(caps, BehaviorFlagsFor(kind), backBufferFormat));
}

// [SECTION] Creation

HRESULT AppShell::Create(HINSTANCE instance) {
    direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (direct3D == nullptr) {
        return ReportError(AppErrorNoDirect3D, ReportFatal);
    }

    catalog.SetDirect3D(direct3D);
    catalog.deviceCheck = DeviceCheckBridge;
    HRESULT hr = catalog.Enumerate();
    if (FAILED(hr)) {
        direct3D->Release();
        direct3D = nullptr;
        return ReportError(hr, ReportFatal);
    }

    if (window == nullptr) {
        WNDCLASSA wndClass = {0,
                              WindowProcedure,
                              0,
                              0,
                              instance,
                              LoadIconA(instance, MAKEINTRESOURCEA(ResourceIconMain)),
                              LoadCursorA(nullptr, IDC_ARROW),
                              static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)),
                              nullptr,
                              WindowClassName};
        RegisterClassA(&wndClass);

        windowedStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        // The creation size is the client size. AdjustWindowRect adds the borders, the caption and
        // one menu row around it, so from 400 by 300 the left and top edges turn negative and the
        // differences below give the larger outer size.
        RECT rc;
        SetRect(&rc, 0, 0, static_cast<int>(creationWidth), static_cast<int>(creationHeight));
        AdjustWindowRect(&rc, windowedStyle, TRUE);
        // Windows sends messages to WindowProcedure before this call returns, while the window
        // member is still null. That is why WM_SIZE tests the member and the default handling uses
        // the hwnd argument.
        window = CreateWindowExA(0, WindowClassName, windowTitle, windowedStyle, CW_USEDEFAULT,
                                 CW_USEDEFAULT, rc.right - rc.left, rc.bottom - rc.top, nullptr,
                                 LoadMenuA(instance, MAKEINTRESOURCEA(ResourceMenuMain)), instance,
                                 nullptr);
    }

    if (focusWindow == nullptr) {
        focusWindow = window;
    }

    // Read back from the real window: a return from fullscreen restores this style and these
    // bounds, and the client size becomes the windowed back buffer size in BuildPresentParameters.
    windowedStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    GetWindowRect(window, &windowBounds);
    GetClientRect(window, &clientRect);

    hr = ChooseInitialSettings();
    if (FAILED(hr)) {
        // Released and cleared before the report, because the window exists by now: the fatal
        // report sends it WM_CLOSE, and that handler releases direct3D again unless it is null.
        direct3D->Release();
        direct3D = nullptr;
        return ReportError(hr, ReportFatal);
    }

    FrameTimer(StartTimer);

    hr = OnStartup();
    if (FAILED(hr)) {
        direct3D->Release();
        direct3D = nullptr;
        return ReportError(hr, ReportFatal);
    }

    hr = InitializeDevice();
    if (FAILED(hr)) {
        // The device is gone already (InitializeDevice releases what it made).
        if (direct3D != nullptr) {
            // The pointer is null already when a fatal report inside InitializeDevice has run the
            // close handling, hence the test.
            direct3D->Release();
            direct3D = nullptr;
        }
        return ReportError(hr, ReportFatal);
    }

    Pause(false);
    return S_OK;
}

// [SECTION] Message loop

int AppShell::Run() {
    HACCEL accelerators =
        LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(ResourceAccelerators));

    MSG msg = {};
    msg.message = WM_NULL;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);

    while (msg.message != WM_QUIT) {
        BOOL gotMessage;
        // A running shell polls, so that an empty queue leaves time for a frame. A paused one
        // blocks in GetMessageA until something arrives.
        if (active) {
            gotMessage = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        } else {
            gotMessage = GetMessageA(&msg, nullptr, 0, 0);
            if (gotMessage == -1) {
                // The queue itself failed: close down rather than spin on
                // the error, and leave once there is no window to close.
                if (window == nullptr) {
                    break;
                }
                SendMessageA(window, WM_CLOSE, 0, 0);
                msg.message = WM_NULL;
                continue;
            }
        }

        if (gotMessage != 0) {
            if (accelerators == nullptr || window == nullptr ||
                TranslateAcceleratorA(window, accelerators, &msg) == 0) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else {
            // Reached when the queue is empty, or when GetMessageA returned 0 for WM_QUIT; in the
            // second case active is false and no frame is drawn.
            if (deviceLost) {
                Sleep(LostDevicePollMilliseconds);
            }
            if (active && FAILED(RenderFrame())) {
                SendMessageA(window, WM_CLOSE, 0, 0);
            }
        }
    }

    if (accelerators != nullptr) {
        DestroyAcceleratorTable(accelerators);
    }
    return static_cast<int>(msg.wParam);
}

// [SECTION] One frame

HRESULT AppShell::RenderFrame() {
    if (d3dDevice == nullptr) {
        return S_OK; // between a failed device change and the close it causes
    }
    if (deviceLost) {
        HRESULT hr = d3dDevice->TestCooperativeLevel();
        if (FAILED(hr)) {
            if (hr == D3DERR_DEVICELOST) {
                return S_OK;
            }
            if (hr == D3DERR_DEVICENOTRESET) {
                if (windowed) {
                    // The desktop mode may have changed while the device was lost.
                    D3DDISPLAYMODE mode = {};
                    direct3D->GetAdapterDisplayMode(settings.CurrentAdapter()->adapterOrdinal,
                                                    &mode);
                    settings.windowedChoice.displayMode = mode;
                    presentParams.BackBufferFormat = mode.Format;
                }
                // deviceLost stays set after a successful reset. The next call finds the device
                // ready, clears the flag and draws.
                return ResetDevice();
            }
            return hr;
        }
        deviceLost = false;
    }

    const float t = FrameTimer(QueryRunTime);
    const float dt = FrameTimer(QueryFrameDelta);
    // No time has passed since the last frame, so there is nothing new to show. With frames frozen
    // a delta of 0 is normal and drawing goes on.
    if (dt == 0.0f && frameMoving) {
        return S_OK;
    }

    if (frameMoving || singleStep) {
        appTime = t;
        elapsedTime = dt;
        HRESULT hr = OnFrameUpdate();
        if (FAILED(hr)) {
            return hr;
        }
        singleStep = false;
    }

    HRESULT hr = OnFrameRender();
    if (FAILED(hr)) {
        return hr;
    }

    RefreshStatistics();

    if (d3dDevice->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) {
        // Not returned as a failure, which would make Run close the window. The next call starts
        // with TestCooperativeLevel instead.
        deviceLost = true;
    }
    return S_OK;
}

// [SECTION] Pausing

void AppShell::Pause(bool pause) {
    // Pauses nest, and only the outermost pair touches the timer. From 0, the fullscreen command
    // goes to 1 and stops it, ToggleFullscreen goes to 2 and back to 1, and the command's last
    // call reaches 0 and restarts it. Without a matching Pause(false), active stays false and Run
    // draws nothing.
    pauseCount += pause ? 1 : -1;
    active = (pauseCount == 0);
    if (pause && pauseCount == 1 && frameMoving) {
        FrameTimer(StopTimer);
    }
    if (pauseCount == 0 && frameMoving) {
        FrameTimer(StartTimer);
    }
}

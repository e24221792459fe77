// AppShell: the base class of the one application object. It owns the main
// window, the Direct3D object, the device catalogue, the display settings and
// the device; runs the message loop and the frame loop; keeps window and
// device consistent through minimising, resizing, menus, lost devices and
// windowed/fullscreen switches; and calls the virtual hooks that the derived
// application overrides.
//
// Hook contract (every hook runs on the thread that runs Create and Run; a
// negative HRESULT is a failure):
//   CheckDevice        during enumeration, once per vertex processing kind a
//                      combination could use; a failure drops that kind.
//   OnStartup          once in Create, after the window, the catalogue, the
//                      initial settings and StartTimer; before any device.
//   OnDeviceCreated    after every device creation, before OnDeviceReset.
//   OnDeviceReset      after OnDeviceCreated and after every successful Reset.
//   OnFrameUpdate      once per drawn frame while time moves (or once after a
//                      reset or device change while it is frozen).
//   OnFrameRender      once per drawn frame; also on WM_PAINT while paused in
//                      windowed mode.
//   OnDeviceLost       before every Reset and before release, only when
//                      OnDeviceReset succeeded since; after a failed OnDeviceReset.
//   OnDeviceDestroyed  before release, when OnDeviceCreated succeeded since;
//                      after a failed OnDeviceCreated.
//   OnShutdown         on WM_CLOSE after device and Direct3D object are gone.
//                      May run twice (a fatal report during the close nests a
//                      second close), so it must forget what it releases.
// For one device: Created, Reset, (Lost, Reset)*, Lost, Destroyed.
#pragma once

#include "catalog/device_catalog.h"
#include "catalog/display_settings.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/win32.h"
#include "resources/resource_ids.h"
#include "shell/app_error.h"

class AppShell {
public:
    AppShell();

    // [SECTION] Virtual operations, in slot order
    virtual HRESULT UpdateWindowForMode();
    virtual void RefreshStatistics();
    virtual HRESULT CheckDevice(const D3DCAPS9* caps, DWORD behaviorFlags,
                                D3DFORMAT backBufferFormat);
    virtual HRESULT OnStartup();
    virtual HRESULT OnDeviceCreated();
    virtual HRESULT OnDeviceReset();
    virtual HRESULT OnFrameUpdate();
    virtual HRESULT OnFrameRender();
    virtual HRESULT OnDeviceLost();
    virtual HRESULT OnDeviceDestroyed();
    virtual HRESULT OnShutdown();
    virtual HRESULT Create(HINSTANCE instance);
    virtual int Run();
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void Pause(bool pause);
    virtual ~AppShell();

    AppShell(const AppShell&) = delete;
    AppShell& operator=(const AppShell&) = delete;

    // [SECTION] Process-wide state
    // The one application object, for the two static entry points.
    inline static AppShell* currentApp = nullptr;
    // Nested pause count; the shell is active exactly when it is 0.
    inline static int pauseCount = 0;

    static LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The catalogue's device check: maps the kind to behaviour flags and asks
    // currentApp's CheckDevice.
    static bool DeviceCheckBridge(D3DCAPS9* caps, VertexProcessingKind kind,
                                  D3DFORMAT backBufferFormat);

protected:
    // [SECTION] Frame loop and window (app_shell_loop.cpp, app_shell_messages.cpp)
    HRESULT RenderFrame();
    HRESULT HandleResize();

    // [SECTION] Device lifecycle (app_shell_device.cpp)
    void BuildPresentParameters();
    HRESULT InitializeDevice();
    HRESULT ResetDevice();
    HRESULT ToggleFullscreen();
    HRESULT ChooseNewDevice();
    HRESULT ForceWindowed();
    void ReleaseDevice();
    void BuildDeviceStats();
    // The back buffer's description and, in fullscreen, the device cursor and
    // cursor clipping; shared by creation and reset.
    void ReadBackBufferAndCursor();
    // Puts the window back at its windowed bounds, not topmost, shown.
    void PlaceAtWindowedBounds();
    // A failed switch or change of device leaves a fullscreen program in a
    // window (where its fatal report is seen); nothing when windowed.
    void FallBackToWindowed();

    // [SECTION] Statistics, reports and the startup choice on the shell's fields
    // (app_shell_services.cpp)
    HRESULT ReportError(HRESULT code, ReportKind kind);
    HRESULT ChooseInitialSettings();
    bool FindBestWindowedChoice(bool requireHAL, bool requireREF);
    bool FindBestFullscreenChoice(bool requireHAL, bool requireREF);

    // [SECTION] Fields, in declaration order
    DeviceCatalog catalog;
    DisplaySettings settings;
    bool windowed;
    bool active;
    bool deviceLost;
    bool minimized;
    bool maximized;
    bool ignoreSizeChange;
    bool deviceObjectsInited;
    bool deviceObjectsRestored;
    bool frameMoving; // setting
    bool singleStep;
    D3DPRESENT_PARAMETERS presentParams;
    HWND window;
    HWND focusWindow;
    HMENU savedMenu;
    IDirect3D9* direct3D;
    IDirect3DDevice9* d3dDevice;
    D3DCAPS9 caps;
    D3DSURFACE_DESC backBufferDesc;
    DWORD behaviorFlags;
    DWORD windowedStyle;
    RECT windowBounds;
    RECT clientRect;
    float appTime;
    float elapsedTime;
    float fps;
    char deviceStats[90];
    char frameStats[90];
    const char* windowTitle;       // setting
    DWORD creationWidth;           // setting
    DWORD creationHeight;          // setting
    bool showCursorWhenFullscreen; // setting
    bool clipCursorWhenFullscreen; // setting
    bool startFullscreen;          // setting
};

// The program's entry point steps: construct the application as a local
// object, initialise the common controls, Create, Run, destroy. The exit code
// is Run's result, or 0 when Create failed (the failure has been reported).
template <typename App> int RunApplication(HINSTANCE instance) {
    App app;
    InitCommonControls();
    if (FAILED(app.Create(instance))) {
        return 0;
    }
    return app.Run();
}

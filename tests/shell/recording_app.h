// RecordingApp: a small application on the real AppShell that records its
// hook calls (and the window messages that matter for pausing) as names, so
// that a scenario can compare the whole sequence with a table. Hooks can be
// told to fail, and the device can be given a reference the application
// never gives back.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/host/headless/headless.h"
#include "shell/app_shell.h"

namespace rd::test {

class RecordingApp : public AppShell {
public:
    RecordingApp();
    ~RecordingApp() override;

    // [SECTION] What was recorded
    // "Startup", "Created", "Reset", "Lost", "Destroyed", "Shutdown", and the
    // markers "EnterSizeMove", "ExitSizeMove", "EnterMenu", "ExitMenu".
    std::vector<std::string> events;
    int updates = 0;
    int renders = 0;
    std::vector<float> elapsedTimes; // one per OnFrameUpdate
    std::vector<float> appTimes;
    std::vector<D3DDEVTYPE> createdDeviceTypes; // device type at each OnDeviceCreated
    std::vector<std::chrono::steady_clock::time_point> renderTimes; // real time of each render

    // The device hook events only (markers left out), from index `from` on.
    std::vector<std::string> DeviceEvents(size_t from = 0) const;

    // [SECTION] Driving the script from the frames
    // Script pieces that wait for this application's n-th drawn frame: when
    // the script so far has finished and n frames have been drawn, the next
    // piece is appended (its steps then run at the next look at the queue).
    // Frames are counted here, where the application draws them, whatever
    // renderer the device uses.
    std::deque<std::pair<int, std::vector<rd::host::ScriptStep>>> piecesAfterFrame;
    // Seconds the scripted clock moves on with every drawn frame and at every
    // resume (0: none). Moving on at the resume keeps frames coming: the
    // timer's restart anchors the frame delta at that moment, and a frame
    // with a delta of 0 is not drawn.
    double clockStepPerFrame = 0.0;
    // Runs inside the n-th drawn frame, before it is drawn and presented.
    std::map<int, std::function<void()>> duringFrame;

    // [SECTION] Failures to inject
    // A hook fails with the code for its next `times` calls (times < 0: always).
    struct Failure {
        HRESULT code = S_OK;
        int times = 0;
        bool Take();
    };
    Failure failStartup;
    Failure failDeviceCreated;
    Failure failDeviceReset;
    Failure failFrameRender;
    Failure failFrameUpdate;
    // OnDeviceCreated takes a device reference it never releases.
    bool leakDeviceReference = false;

    // [SECTION] The shell's state, for the checks
    using AppShell::active;
    using AppShell::backBufferDesc;
    using AppShell::catalog;
    using AppShell::clientRect;
    using AppShell::d3dDevice;
    using AppShell::deviceLost;
    using AppShell::deviceStats;
    using AppShell::direct3D;
    using AppShell::ForceWindowed;
    using AppShell::frameMoving;
    using AppShell::frameStats;
    using AppShell::presentParams;
    using AppShell::savedMenu;
    using AppShell::settings;
    using AppShell::showCursorWhenFullscreen;
    using AppShell::startFullscreen;
    using AppShell::window;
    using AppShell::windowBounds;
    using AppShell::windowed;
    using AppShell::windowTitle;

    // [SECTION] Hooks
    HRESULT OnStartup() override;
    HRESULT OnDeviceCreated() override;
    HRESULT OnDeviceReset() override;
    HRESULT OnFrameUpdate() override;
    HRESULT OnFrameRender() override;
    HRESULT OnDeviceLost() override;
    HRESULT OnDeviceDestroyed() override;
    HRESULT OnShutdown() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Pause(bool pause) override;

private:
    void ReleaseDuePieces();

    IDirect3DDevice9* leakedDevice = nullptr;
};

} // namespace rd::test

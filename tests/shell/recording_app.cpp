/*
 * Keeps a log of what the shell asks of an application and lets a test steer the run from inside
 * it. Hooks that can be told to fail record their call first and consult their Failure afterwards,
 * so a failed call is still in the log. Drawing a frame also drives the test: the frame is
 * counted, the scripted clock moves, waiting script pieces are handed over and the callback for
 * that frame runs, all before anything is drawn.
 */
#include "recording_app.h"

#include "platform/win32/clock_control.h"

namespace rd::test {

RecordingApp::RecordingApp() {
    windowTitle = "main";
    creationWidth = 512;
    creationHeight = 512;
    catalog.usesDepthBuffer = true;
}

RecordingApp::~RecordingApp() {
    // The reference the application kept on purpose goes with it, so that
    // the device itself is not left behind.
    if (leakedDevice != nullptr) {
        leakedDevice->Release();
    }
}

// A positive count is used up call by call: {E_FAIL, 1} fails once and then lets calls pass. A
// negative count is never changed, so it fails for good.
bool RecordingApp::Failure::Take() {
    if (times == 0) {
        return false;
    }
    if (times > 0) {
        --times;
    }
    return true;
}

std::vector<std::string> RecordingApp::DeviceEvents(size_t from) const {
    std::vector<std::string> out;
    for (size_t i = from; i < events.size(); ++i) {
        const std::string& e = events[i];
        if (e == "Created" || e == "Reset" || e == "Lost" || e == "Destroyed" || e == "Startup" ||
            e == "Shutdown") {
            out.push_back(e);
        }
    }
    return out;
}

HRESULT RecordingApp::OnStartup() {
    events.push_back("Startup");
    return failStartup.Take() ? failStartup.code : S_OK;
}

HRESULT RecordingApp::OnDeviceCreated() {
    events.push_back("Created");
    createdDeviceTypes.push_back(settings.CurrentDevice()->deviceType);
    if (failDeviceCreated.Take()) {
        return failDeviceCreated.code;
    }
    // The null check limits this to one extra reference, even when the device is created again;
    // the destructor gives back exactly that one.
    if (leakDeviceReference && leakedDevice == nullptr) {
        d3dDevice->AddRef();
        leakedDevice = d3dDevice;
    }
    return S_OK;
}

HRESULT RecordingApp::OnDeviceReset() {
    events.push_back("Reset");
    return failDeviceReset.Take() ? failDeviceReset.code : S_OK;
}

HRESULT RecordingApp::OnFrameUpdate() {
    ++updates;
    elapsedTimes.push_back(elapsedTime);
    appTimes.push_back(appTime);
    return failFrameUpdate.Take() ? failFrameUpdate.code : S_OK;
}

// Looks at the front piece alone, so a piece further back waits for those before it, even if its
// own frame has passed. OnFrameRender raises renders first, so a piece for frame n can go out
// within frame n.
void RecordingApp::ReleaseDuePieces() {
    while (!piecesAfterFrame.empty() && rd::host::ScriptFinished() &&
           renders >= piecesAfterFrame.front().first) {
        rd::host::AppendScript(std::move(piecesAfterFrame.front().second));
        piecesAfterFrame.pop_front();
    }
}

HRESULT RecordingApp::OnFrameRender() {
    ++renders;
    renderTimes.push_back(std::chrono::steady_clock::now());
    if (clockStepPerFrame > 0.0) {
        rd::win32::AdvanceScriptedClock(clockStepPerFrame);
    }
    ReleaseDuePieces();
    if (auto it = duringFrame.find(renders); it != duringFrame.end()) {
        it->second();
    }
    if (failFrameRender.Take()) {
        return failFrameRender.code;
    }
    if (SUCCEEDED(d3dDevice->BeginScene())) {
        d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f, 0);
        d3dDevice->EndScene();
    }
    return S_OK;
}

HRESULT RecordingApp::OnDeviceLost() {
    events.push_back("Lost");
    return S_OK;
}

HRESULT RecordingApp::OnDeviceDestroyed() {
    events.push_back("Destroyed");
    return S_OK;
}

HRESULT RecordingApp::OnShutdown() {
    events.push_back("Shutdown");
    return S_OK;
}

// The base class runs first so that pauseCount is already the new count: a resume from 2 to 1
// leaves the clock alone, one from 1 to 0 moves it a step.
void RecordingApp::Pause(bool pause) {
    AppShell::Pause(pause);
    if (!pause && pauseCount == 0 && clockStepPerFrame > 0.0) {
        rd::win32::AdvanceScriptedClock(clockStepPerFrame);
    }
}

LRESULT RecordingApp::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before the base class handles it, so messages sent during the handling come after the
    // one that caused them.
    messages.push_back({hwnd, message, wParam, lParam});
    switch (message) {
    case WM_ENTERSIZEMOVE:
        events.push_back("EnterSizeMove");
        break;
    case WM_EXITSIZEMOVE:
        events.push_back("ExitSizeMove");
        break;
    case WM_ENTERMENULOOP:
        events.push_back("EnterMenu");
        break;
    case WM_EXITMENULOOP:
        events.push_back("ExitMenu");
        break;
    default:
        break;
    }
    return AppShell::HandleMessage(hwnd, message, wParam, lParam);
}

} // namespace rd::test

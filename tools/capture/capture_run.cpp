#include "capture_run.h"

#include <algorithm>
#include <set>

#include "demo/demo_app.h"
#include "platform/d3d9/machine_description.h"
#include "platform/host/headless.h"
#include "platform/host/host.h"
#include "platform/win32/clock_control.h"

namespace rd::capture {
namespace {

constexpr UINT IconMask = 0xF0;
constexpr UINT IconError = 0x10; // MB_ICONERROR: the shell's fatal reports

// The demo as the program runs it, with the client size of the capture.
class CaptureApp : public DemoApp {
public:
    CaptureApp(int width, int height) {
        creationWidth = static_cast<DWORD>(width);
        creationHeight = static_cast<DWORD>(height);
    }
    HWND MainWindow() const { return window; }
};

// Drives keys and clock from the frame hook: after frame n is shown, the
// clock moves on for frame n + 1 and the keys of that frame's interval go down.
class Driver {
public:
    Driver(const CaptureOptions& options) : options_(options) {}

    void PrepareFrame() {
        const double from = now_;
        now_ += options_.dt;
        std::set<int> wanted;
        for (const KeyHold& hold : options_.holds)
            if (HoldCovers(hold, from, now_))
                wanted.insert(hold.virtualKeys.begin(), hold.virtualKeys.end());
        for (int key : held_)
            if (!wanted.count(key))
                rd::host::PerformAction(rd::host::script::KeyUp(key));
        for (int key : wanted)
            if (!held_.count(key))
                rd::host::PerformAction(rd::host::script::KeyDown(key));
        held_ = wanted;
        rd::win32::AdvanceScriptedClock(options_.dt);
    }

private:
    const CaptureOptions& options_;
    double now_ = 0.0;
    std::set<int> held_;
};

} // namespace

CaptureResult RunCapture(const CaptureOptions& options) {
    CaptureResult result;
    rd::host::UseHeadlessHost();
    rd::win32::UseScriptedClock(0.0);

    rd::d3d9::MachineDescription machine;
    if (!options.machinePath.empty()) {
        std::string error;
        if (!rd::d3d9::LoadMachineDescription(options.machinePath.c_str(), &machine, &error)) {
            result.failure =
                "cannot use the machine description " + options.machinePath + ": " + error;
            return result;
        }
        rd::d3d9::UseMachineDescription(&machine);
    }

    int framesDrawn = 0;
    {
        CaptureApp app(options.width, options.height);
        Driver driver(options);
        rd::host::SetFrameHook([&](HWND presented, int) {
            if (presented != app.MainWindow() || framesDrawn >= options.frames)
                return;
            ++framesDrawn;
            if (framesDrawn < options.frames) {
                driver.PrepareFrame();
                return;
            }
            // The last frame: keep it and its overlay, then end the program
            // the way its window's close box would, once this frame is done.
            std::vector<std::uint8_t> rgba;
            if (rd::host::ReadLastFrame(presented, &rgba, &result.width, &result.height)) {
                result.rgb.resize(size_t(result.width) * result.height * 3);
                for (size_t i = 0, n = size_t(result.width) * result.height; i < n; ++i)
                    std::copy_n(&rgba[i * 4], 3, &result.rgb[i * 3]);
            }
            char lines[DemoApp::OverlayLineCount][MAX_PATH];
            app.OverlayLines(lines);
            for (int i = DemoApp::OverlayLineCount - 1; i >= 0; --i)
                result.overlayTopFirst.emplace_back(lines[i]);
            PostMessageA(presented, WM_CLOSE, 0, 0);
        });

        InitCommonControls();
        if (SUCCEEDED(app.Create(GetModuleHandleA(nullptr)))) {
            driver.PrepareFrame();
            app.Run();
        }
        rd::host::SetFrameHook(nullptr);
    }

    for (const rd::host::RecordedMessageBox& box : rd::host::RecordedMessageBoxes()) {
        if ((box.type & IconMask) == IconError && result.failure.empty())
            result.failure = box.text;
        else
            result.otherBoxes.push_back(box.caption + ": " + box.text);
    }
    result.completed =
        framesDrawn == options.frames && result.failure.empty() && !result.rgb.empty();
    if (!result.completed && result.failure.empty())
        result.failure = framesDrawn < options.frames
                             ? "the program ended after " + std::to_string(framesDrawn) + " of " +
                                   std::to_string(options.frames) + " frames"
                             : "the last frame could not be read back";
    if (!options.machinePath.empty())
        rd::d3d9::UseMachineDescription(nullptr);
    return result;
}

} // namespace rd::capture

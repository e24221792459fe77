#include "capture_run.h"

#include <algorithm>
#include <set>

#include "demo/demo_app.h"
#include "platform/d3d9/machine_description.h"
#include "platform/host/headless/headless.h"
#include "platform/host/host.h"
#include "platform/win32/clock_control.h"

namespace rd::capture {
namespace {

constexpr double ClockOrigin = 3600.0;
constexpr UINT IconMask = 0xF0;
constexpr UINT IconError = 0x10; // MB_ICONERROR: the shell's fatal reports

// Moves keys and clock for the capture: before frame n + 1, the clock moves
// on by dt and the keys held over that frame's interval go down.
class Driver {
public:
    explicit Driver(const CaptureOptions& options) : options_(options) {}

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

// The demo as the program runs it, with the capture's client size. Frames
// are counted where the shell finishes one (its statistics step, just before
// Present), so the run ends after the last one whether or not the host shows
// it; the present hook then only keeps the picture.
class CaptureApp : public DemoApp {
public:
    CaptureApp(const CaptureOptions& options, Driver& driver, CaptureResult& result)
        : options_(options), driver_(driver), result_(result) {
        creationWidth = static_cast<DWORD>(options.width);
        creationHeight = static_cast<DWORD>(options.height);
    }

    void RefreshStatistics() override {
        // The lines as this frame drew them, before the statistics move on.
        char lines[OverlayLineCount][MAX_PATH];
        OverlayLines(lines);
        DemoApp::RefreshStatistics();
        if (framesDrawn_ >= options_.frames)
            return;
        ++framesDrawn_;
        if (framesDrawn_ < options_.frames) {
            driver_.PrepareFrame();
            return;
        }
        result_.overlayTopFirst.clear();
        for (int i = OverlayLineCount - 1; i >= 0; --i)
            result_.overlayTopFirst.emplace_back(lines[i]);
        // Ends the program the way its close box would, once this frame has
        // been presented.
        PostMessageA(window, WM_CLOSE, 0, 0);
    }

    // The frame the host was just handed, when it is the last one.
    void KeepPresentedFrame(HWND presented) {
        if (presented != window || framesDrawn_ != options_.frames || keptLast_)
            return;
        keptLast_ = true;
        std::vector<std::uint8_t> rgba;
        if (!rd::host::ReadLastFrame(presented, &rgba, &result_.width, &result_.height))
            return;
        result_.rgb.resize(size_t(result_.width) * result_.height * 3);
        for (size_t i = 0, n = size_t(result_.width) * result_.height; i < n; ++i)
            std::copy_n(&rgba[i * 4], 3, &result_.rgb[i * 3]);
    }

    int FramesDrawn() const { return framesDrawn_; }

private:
    const CaptureOptions& options_;
    Driver& driver_;
    CaptureResult& result_;
    int framesDrawn_ = 0;
    bool keptLast_ = false;
};

} // namespace

CaptureResult RunCapture(const CaptureOptions& options) {
    CaptureResult result;
    rd::host::UseHeadlessHost();
    // As on a machine that has been up for an hour: the frame statistics
    // count from the clock's origin, so their first recomputation comes with
    // the first frame, as it does for a user.
    rd::win32::UseScriptedClock(ClockOrigin);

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
        Driver driver(options);
        CaptureApp app(options, driver, result);
        rd::host::SetFrameHook([&](HWND presented, int) { app.KeepPresentedFrame(presented); });
        InitCommonControls();
        if (SUCCEEDED(app.Create(GetModuleHandleA(nullptr)))) {
            driver.PrepareFrame();
            app.Run();
        }
        rd::host::SetFrameHook(nullptr);
        framesDrawn = app.FramesDrawn();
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

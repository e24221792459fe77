#include "capture_run.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <thread>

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
        for (const MouseAction& m : options_.mouse)
            if (m.time > from && m.time <= now_)
                rd::host::PerformAction(Script(m));
        rd::win32::AdvanceScriptedClock(options_.dt);
    }

private:
    static rd::host::ScriptAction Script(const MouseAction& m) {
        namespace script = rd::host::script;
        switch (m.kind) {
        case MouseAction::Move:
            return script::MouseMove(m.x, m.y);
        case MouseAction::LeftDown:
            return script::MouseButton(VK_LBUTTON, true);
        case MouseAction::LeftUp:
            return script::MouseButton(VK_LBUTTON, false);
        case MouseAction::RightDown:
            return script::MouseButton(VK_RBUTTON, true);
        case MouseAction::RightUp:
            return script::MouseButton(VK_RBUTTON, false);
        case MouseAction::Wheel:
            break;
        }
        return script::MouseWheel(m.x);
    }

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
    CaptureApp(const CaptureOptions& options, Driver& driver, CaptureResult& result,
               std::thread& encoder)
        : options_(options), driver_(driver), result_(result), encoder_(encoder) {
        creationWidth = static_cast<DWORD>(options.width);
        creationHeight = static_cast<DWORD>(options.height);
        if (!options.modelPath.empty())
            modelFile = options.modelPath;
    }

    void RefreshStatistics() override {
        // The lines as this frame drew them, before the statistics move on.
        char lines[OverlayLineCount][MAX_PATH];
        OverlayLines(lines);
        char extra[WorkbenchLineCount][MAX_PATH];
        const int extraCount = WorkbenchOverlayLines(extra);
        DemoApp::RefreshStatistics();
        if (framesDrawn_ >= options_.frames)
            return;
        ++framesDrawn_;
        if (framesDrawn_ < options_.frames) {
            driver_.PrepareFrame();
            return;
        }
        result_.text = DescribeFrame();
        result_.overlayTopFirst.clear();
        for (int i = extraCount - 1; i >= 0; --i)
            result_.overlayTopFirst.emplace_back(extra[i]);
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
        // RGBA to RGB in place (each pixel moves down, never over one not
        // yet moved), so the frame is not held twice.
        const size_t n = size_t(result_.width) * result_.height;
        for (size_t i = 1; i < n; ++i)
            std::copy_n(&rgba[i * 4], 3, &rgba[i * 3]);
        rgba.resize(n * 3);
        result_.rgb = std::move(rgba);
        // Encoded while the shell closes the window and releases the device:
        // nothing writes the frame, its size or its text after this point.
        auto encode = [&result = result_] {
            result.png = EncodePng(result.rgb.data(), result.width, result.height, result.text);
        };
        try {
            encoder_ = std::thread(encode);
        } catch (const std::system_error&) {
            encode(); // no thread to be had: encoded here
        }
    }

    int FramesDrawn() const { return framesDrawn_; }

private:
    const CaptureOptions& options_;
    Driver& driver_;
    CaptureResult& result_;
    std::thread& encoder_;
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
    std::thread encoder; // the PNG's encoding, from the last frame's read-back
    {
        Driver driver(options);
        CaptureApp app(options, driver, result, encoder);
        rd::host::SetFrameHook([&](HWND presented, int) { app.KeepPresentedFrame(presented); });
        InitCommonControls();
        if (SUCCEEDED(app.Create(GetModuleHandleA(nullptr)))) {
            driver.PrepareFrame();
            app.Run();
        }
        rd::host::SetFrameHook(nullptr);
        framesDrawn = app.FramesDrawn();
    }
    if (encoder.joinable())
        encoder.join();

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

// The per-frame update, driven from inside the process: keys go into the
// headless host's key state, the scripted clock gives each frame an exact
// elapsed time, and the demo's angles, distance and roughness are read back
// after every frame together with the matrices rebuilt from them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <unistd.h>

#include "demo/demo_app.h"
#include "platform/host/headless/headless.h"
#include "platform/host/host.h"
#include "platform/win32/clock_control.h"

namespace {

using namespace rd::host::script;
using rd::host::ScriptAction;

struct Values {
    float yaw;
    float pitch;
    float distance;
    float roughness;
};

class UpdateDemo : public DemoApp {
public:
    Values Read() const { return {yaw, pitch, distance, roughness}; }
    const D3DXMATRIX& World() const { return world; }
    const D3DXMATRIX& View() const { return view; }
    bool Active() const { return active; }
    HRESULT Frame() { return RenderFrame(); }
    // The update as the shell calls it, for a frame that measured dt.
    HRESULT Update(float dt) {
        elapsedTime = dt;
        return OnFrameUpdate();
    }
    void Paint() { SendMessageA(window, WM_PAINT, 0, 0); }
    void Close() { SendMessageA(window, WM_CLOSE, 0, 0); }
};

// What the window's own loop would do with the keys' posted messages.
void DispatchQueued() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void Hold(const std::vector<int>& keys) {
    for (int vk : keys)
        rd::host::PerformAction(KeyDown(vk));
    DispatchQueued();
}

void Release(const std::vector<int>& keys) {
    for (int vk : keys)
        rd::host::PerformAction(KeyUp(vk));
    DispatchQueued();
}

// world = RotationY(yaw) x RotationX(pitch) for row vectors: the x axis's
// turn leaves the model's y row at (0, cos pitch, sin pitch), and the y
// axis's turn shows in the first column. The view is the translation by
// (0, 0, distance).
void ExpectMatricesFrom(const UpdateDemo& app) {
    const Values v = app.Read();
    const D3DXMATRIX& w = app.World();
    const float cy = std::cos(v.yaw), sy = std::sin(v.yaw);
    const float cx = std::cos(v.pitch), sx = std::sin(v.pitch);
    const float expected[3][3] = {{cy, sy * sx, -sy * cx}, {0.0f, cx, sx}, {sy, -cy * sx, cy * cx}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(w.m[r][c], expected[r][c], 1e-6f) << "world row " << r << " column " << c;
    const D3DXMATRIX& view = app.View();
    EXPECT_EQ(view._41, 0.0f);
    EXPECT_EQ(view._42, 0.0f);
    EXPECT_NEAR(view._43, v.distance, 1e-6f);
    EXPECT_EQ(view._11, 1.0f);
    EXPECT_EQ(view._22, 1.0f);
    EXPECT_EQ(view._33, 1.0f);
}

void ExpectUnchanged(const Values& before, const Values& after) {
    EXPECT_EQ(after.yaw, before.yaw);
    EXPECT_EQ(after.pitch, before.pitch);
    EXPECT_EQ(after.distance, before.distance);
    EXPECT_EQ(after.roughness, before.roughness);
}

// One application object per process, shared by the cases of a test.
class DemoUpdate : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(chdir(RD_MEDIA_DIR), 0);
        rd::host::UseHeadlessHost();
        rd::win32::UseScriptedClock(3600.0);
        app_ = std::make_unique<UpdateDemo>();
        InitCommonControls();
        created_ = SUCCEEDED(app_->Create(GetModuleHandleA(nullptr)));
    }
    static void TearDownTestSuite() {
        if (created_)
            app_->Close();
        app_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(created_);
        // A first frame with no key held, so the matrices follow the values.
        rd::win32::AdvanceScriptedClock(Step);
        ASSERT_EQ(app_->Frame(), S_OK);
    }

    // A power of two: the clock's counts, the frame delta and rate x delta
    // are all exact.
    static constexpr double Step = 0.25;

    static inline std::unique_ptr<UpdateDemo> app_;
    static inline bool created_ = false;
};

TEST_F(DemoUpdate, EachKeyMovesItsValueItsWayAtItsRate) {
    constexpr float dt = static_cast<float>(Step);
    struct Case {
        const char* name;
        std::vector<int> keys;
        Values change; // per frame of dt seconds
    } cases[] = {
        {"Left", {VK_LEFT}, {dt, 0, 0, 0}},
        {"Right", {VK_RIGHT}, {-dt, 0, 0, 0}},
        {"Up", {VK_UP}, {0, dt, 0, 0}},
        {"Down", {VK_DOWN}, {0, -dt, 0, 0}},
        {"Z", {'Z'}, {0, 0, dt, 0}},
        {"X", {'X'}, {0, 0, -dt, 0}},
        {"Q", {'Q'}, {0, 0, 0, 0.1f * dt}},
        {"W", {'W'}, {0, 0, 0, -0.1f * dt}},
        {"Up+Down+Left", {VK_UP, VK_DOWN, VK_LEFT}, {dt, 0, 0, 0}},
        {"all eight", {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, 'Z', 'X', 'Q', 'W'}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hold(c.keys);
        const Values before = app_->Read();
        rd::win32::AdvanceScriptedClock(Step);
        ASSERT_EQ(app_->Frame(), S_OK);
        Release(c.keys);
        const Values after = app_->Read();
        EXPECT_EQ(after.yaw, before.yaw + c.change.yaw);
        EXPECT_EQ(after.pitch, before.pitch + c.change.pitch);
        EXPECT_EQ(after.distance, before.distance + c.change.distance);
        EXPECT_EQ(after.roughness, before.roughness + c.change.roughness);
        ExpectMatricesFrom(*app_);
    }
}

TEST_F(DemoUpdate, NoElapsedTimeChangesNothing) {
    const std::vector<int> keys = {VK_UP, VK_LEFT, 'Z', 'Q'};
    Hold(keys);
    const Values before = app_->Read();
    // The shell skips a frame whose clock has not moved; the update itself,
    // given no elapsed time (a single step with time frozen), moves nothing
    // either but still rebuilds the matrices.
    ASSERT_EQ(app_->Frame(), S_OK);
    ExpectUnchanged(before, app_->Read());
    ASSERT_EQ(app_->Update(0.0f), S_OK);
    ExpectUnchanged(before, app_->Read());
    ExpectMatricesFrom(*app_);
    Release(keys);
}

TEST_F(DemoUpdate, KeysHeldWhilePausedChangeNothing) {
    struct Case {
        const char* name;
        ScriptAction pause;
        ScriptAction resume;
    } cases[] = {
        {"menu open", OpenMenu(), CloseMenu()},
        {"minimised", Minimize(), Restore()},
    };
    const std::vector<int> keys = {'Q', VK_LEFT, VK_UP};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Values before = app_->Read();
        rd::host::PerformAction(c.pause);
        ASSERT_FALSE(app_->Active());
        Hold(keys);
        ASSERT_TRUE(GetAsyncKeyState('Q') & 0x8000);
        DemoKeys sampled;
        app_->SampleKeys(sampled);
        EXPECT_EQ(sampled.keyQ, 0u);
        EXPECT_EQ(sampled.keyLeft, 0u);
        EXPECT_EQ(sampled.keyUp, 0u);
        // Time passes with the keys down; a paint redraws the last scene.
        rd::win32::AdvanceScriptedClock(5.0);
        app_->Paint();
        Release(keys);
        rd::host::PerformAction(c.resume);
        ASSERT_TRUE(app_->Active());

        rd::win32::AdvanceScriptedClock(Step);
        ASSERT_EQ(app_->Frame(), S_OK);
        ExpectUnchanged(before, app_->Read());
        ExpectMatricesFrom(*app_);
    }
}

} // namespace

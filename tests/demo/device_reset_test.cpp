// A device reset in the middle of a run (the end of a border drag): the demo
// lets go of every default-pool object, so the reset succeeds, and makes
// them again for the new back buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include "demo/demo_app.h"
#include "platform/host/headless/headless.h"
#include "platform/host/host.h"
#include "platform/win32/clock_control.h"

namespace {

class ResetDemo : public DemoApp {
public:
    bool Restored() const { return deviceObjectsRestored; }
    bool HasLookupTexture() const { return lookupTexture != nullptr; }
    UINT BackBufferWidth() const { return backBufferDesc.Width; }
    HRESULT Frame() { return RenderFrame(); }
    void Close() { SendMessageA(window, WM_CLOSE, 0, 0); }
};

TEST(DemoDeviceReset, ResizeResetsTheDeviceAndTheDemoDrawsOn) {
    ASSERT_EQ(chdir(RD_MEDIA_DIR), 0);
    rd::host::UseHeadlessHost();
    rd::win32::UseScriptedClock(3600.0);

    ResetDemo app;
    InitCommonControls();
    ASSERT_TRUE(SUCCEEDED(app.Create(GetModuleHandleA(nullptr))));
    rd::win32::AdvanceScriptedClock(0.1);
    ASSERT_EQ(app.Frame(), S_OK);

    rd::host::PerformAction(rd::host::script::ResizeDrag(640, 480));
    EXPECT_TRUE(rd::host::RecordedMessageBoxes().empty())
        << rd::host::RecordedMessageBoxes().front().text;
    EXPECT_TRUE(app.Restored());
    EXPECT_TRUE(app.HasLookupTexture());
    EXPECT_EQ(app.BackBufferWidth(), 640u);

    rd::win32::AdvanceScriptedClock(0.1);
    EXPECT_EQ(app.Frame(), S_OK);
    app.Close();
}

} // namespace

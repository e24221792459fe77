// The loading notice, watched from inside the process: the demo paints it
// while its startup hook runs, before any device exists, and only then.
#include <gtest/gtest.h>

#include <unistd.h>

#include "demo/demo_app.h"
#include "platform/host/host.h"
#include "platform/win32/clock_control.h"
#include "platform/win32/gdi.h"

namespace {

struct NoticeFacts {
    int paintsWhileLoading = 0;
    bool deviceExistedAtPaint = false;
    bool deviceExistedAfterStartup = false;
    std::vector<std::uint32_t> surface;
    int width = 0;
    int height = 0;
};

class WatchedDemo : public DemoApp {
public:
    explicit WatchedDemo(NoticeFacts& facts) : facts_(facts) {}
    HRESULT OnStartup() override {
        HRESULT hr = DemoApp::OnStartup();
        facts_.deviceExistedAfterStartup = d3dDevice != nullptr;
        rd::win32::WindowSurfaceImage(window, &facts_.surface, &facts_.width, &facts_.height);
        return hr;
    }
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT && loading) {
            ++facts_.paintsWhileLoading;
            facts_.deviceExistedAtPaint = facts_.deviceExistedAtPaint || d3dDevice != nullptr;
        }
        return DemoApp::HandleMessage(hwnd, message, wParam, lParam);
    }
    void Repaint() { SendMessageA(window, WM_PAINT, 0, 0); }
    void Close() { SendMessageA(window, WM_CLOSE, 0, 0); }
    bool StillLoading() const { return loading != 0; }

private:
    NoticeFacts& facts_;
};

TEST(DemoLoadingNotice, PaintedOnceDuringStartupBeforeTheDevice) {
    ASSERT_EQ(chdir(RD_MEDIA_DIR), 0);
    rd::host::UseHost("headless");
    rd::win32::UseScriptedClock(0.0);

    NoticeFacts facts;
    WatchedDemo app(facts);
    InitCommonControls();
    ASSERT_TRUE(SUCCEEDED(app.Create(GetModuleHandleA(nullptr))));
    EXPECT_FALSE(app.StillLoading());
    app.Repaint(); // later paints are the shell's alone
    EXPECT_EQ(facts.paintsWhileLoading, 1);
    EXPECT_FALSE(facts.deviceExistedAtPaint);
    EXPECT_FALSE(facts.deviceExistedAfterStartup);

    // The text sits in the middle of the client area, in the context's
    // default colours (dark on light): dark pixels, centred both ways.
    ASSERT_EQ(facts.width, 512);
    ASSERT_EQ(facts.height, 512);
    int count = 0;
    long sumX = 0, sumY = 0;
    for (int y = 0; y < facts.height; ++y)
        for (int x = 0; x < facts.width; ++x) {
            std::uint32_t p = facts.surface[size_t(y) * facts.width + x];
            int luminance = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
            if (luminance < 3 * 96) {
                ++count;
                sumX += x;
                sumY += y;
            }
        }
    ASSERT_GT(count, 100);
    EXPECT_LT(count, facts.width * facts.height / 20); // text, not a dark client area
    EXPECT_NEAR(double(sumX) / count, 256.0, 20.0);
    EXPECT_NEAR(double(sumY) / count, 256.0, 10.0);
    app.Close();
}

} // namespace

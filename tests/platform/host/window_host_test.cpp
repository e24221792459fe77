// Presenting on the headless host: a device's texture is shown and kept, the
// frame hook sees every frame, the last frame reads back top row first.
#include <gtest/gtest.h>

#include <array>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "platform/host/headless/headless.h"
#include "platform/host/host.h"
#include "platform/win32/win32.h"

namespace {

using namespace rd::host::script;

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

class WindowHost : public testing::Test {
protected:
    void SetUp() override {
        rd::host::ResetHeadless();
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &Proc;
            wc.lpszClassName = "Host Test";
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        window = CreateWindowExA(0, "Host Test", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 200, 150, nullptr, LoadMenuA(nullptr, MAKEINTRESOURCEA(141)),
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(rd::host::MakeContextCurrent(window));
        // 4 × 2 texels: the top row red, the bottom row blue (top row first).
        const std::uint8_t texels[] = {255, 0,   0, 255, 255, 0,   0, 255, 255, 0,  0,
                                       255, 255, 0, 0,   255, 0,   0, 255, 255, 0,  0,
                                       255, 255, 0, 0,   255, 255, 0, 0,   255, 255};
        pixels.assign(std::begin(texels), std::end(texels));
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    void TearDown() override {
        rd::host::ResetHeadless();
        if (IsWindow(window)) {
            rd::host::MakeContextCurrent(window);
            rd::host::ForgetFrame(window);
            glDeleteTextures(1, &texture);
            DestroyWindow(window);
        }
    }
    HWND window = nullptr;
    unsigned texture = 0;
    std::vector<std::uint8_t> pixels;
};

TEST_F(WindowHost, ThePresentedFrameReadsBackTopRowFirstAndIsForgottenOnRequest) {
    std::vector<int> seen;
    rd::host::SetFrameHook([&](HWND w, int frame) {
        EXPECT_EQ(w, window);
        seen.push_back(frame);
    });
    std::vector<std::uint8_t> read;
    int width = 0, height = 0;
    EXPECT_FALSE(rd::host::ReadLastFrame(window, &read, &width, &height));
    rd::host::PresentFrame(window, texture, 4, 2, 0);
    rd::host::PresentFrame(window, texture, 4, 2, 0);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(rd::host::PresentedFrameCount(), 2);
    ASSERT_TRUE(rd::host::ReadLastFrame(window, &read, &width, &height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(read, pixels);
    rd::host::ForgetFrame(window);
    EXPECT_FALSE(rd::host::ReadLastFrame(window, &read, &width, &height));
}

TEST_F(WindowHost, AfterFrameStepsWaitForTheirFrame) {
    int ranAt = -1;
    rd::host::RunScript({AfterFrame(3, Call([&] { ranAt = rd::host::PresentedFrameCount(); }))});
    MSG msg{};
    for (int frame = 0; frame < 5; ++frame) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        rd::host::PresentFrame(window, texture, 4, 2, 0);
    }
    EXPECT_EQ(ranAt, 3);
    EXPECT_TRUE(rd::host::ScriptFinished());
}

TEST_F(WindowHost, AWindowSurfaceAndARepaintWhilePausedKeepTheFrame) {
    rd::host::PresentFrame(window, texture, 4, 2, 0);
    const std::uint32_t gdi[] = {0x00FFFFFF, 0x00000000, 0x00FF0000, 0x0000FF00};
    rd::host::PresentWindowSurface(window, gdi, 2, 2, 8);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    std::vector<std::uint8_t> read;
    int width = 0, height = 0;
    ASSERT_TRUE(rd::host::ReadLastFrame(window, &read, &width, &height));
    EXPECT_EQ(read, pixels);
}

TEST_F(WindowHost, AFrameDrawnIntoTheWindowReadsBackAndOutlivesAWindowSurface) {
    int width = 0, height = 0;
    ASSERT_TRUE(rd::host::ClientAreaFramebuffer(window, &width, &height));
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 150 - 19); // the client area
    // The client area is the framebuffer's bottom rows: red over blue.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, height / 2);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, height / 2, width, height - height / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    rd::host::PresentClientArea(window, width, height, 0);
    EXPECT_TRUE(rd::host::FrameDrawnInWindow(window));
    auto check = [&] {
        std::vector<std::uint8_t> read;
        int w = 0, h = 0;
        ASSERT_TRUE(rd::host::ReadLastFrame(window, &read, &w, &h));
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        const std::size_t row = static_cast<std::size_t>(w) * 4;
        EXPECT_EQ(read[0], 255); // top row red
        EXPECT_EQ(read[2], 0);
        EXPECT_EQ(read[(h - 1) * row + 0], 0); // bottom row blue
        EXPECT_EQ(read[(h - 1) * row + 2], 255);
    };
    check();
    const std::uint32_t gdi[] = {0x00FFFFFF, 0x00000000, 0x00FF0000, 0x0000FF00};
    rd::host::PresentWindowSurface(window, gdi, 2, 2, 8);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    check();
    rd::host::ForgetFrame(window);
    std::vector<std::uint8_t> read;
    EXPECT_FALSE(rd::host::ReadLastFrame(window, &read, &width, &height));
}

// The headless host draws no chrome, so its window's surface is the client
// area alone (the menu band's rows are not made), while the window layer's
// rectangles stay the platform's: the window 200 × 150 with the menu bar,
// its client area 19 rows less. SDL's own word on the surface (the EGL
// pbuffer's size) is the reference; its echo of a size the host set is no
// resize of the window's. The pbuffer keeps its first size: after a resize,
// or the menu bar taken away, the window's surface no longer is the client
// area, until the window has that size again.
TEST_F(WindowHost, TheHeadlessSurfaceIsTheClientAreaAndTheWindowsRectanglesStay) {
    auto rects = [&](SIZE* windowSize, SIZE* clientSize) {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        RECT r{}, c{};
        GetWindowRect(window, &r);
        GetClientRect(window, &c);
        *windowSize = {r.right - r.left, r.bottom - r.top};
        *clientSize = {c.right, c.bottom};
    };
    auto surface = [&](EGLint* width, EGLint* height) {
        ASSERT_TRUE(rd::host::MakeContextCurrent(window));
        ASSERT_TRUE(eglQuerySurface(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW),
                                    EGL_WIDTH, width));
        ASSERT_TRUE(eglQuerySurface(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW),
                                    EGL_HEIGHT, height));
    };
    SIZE outer{}, client{};
    rects(&outer, &client);
    EXPECT_EQ(outer.cx, 200);
    EXPECT_EQ(outer.cy, 150);
    EXPECT_EQ(client.cx, 200);
    EXPECT_EQ(client.cy, 150 - 19);
    EGLint width = 0, height = 0;
    surface(&width, &height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 150 - 19);
    int cw = 0, ch = 0;
    EXPECT_TRUE(rd::host::ClientAreaFramebuffer(window, &cw, &ch));
    EXPECT_EQ(cw, 200);
    EXPECT_EQ(ch, 150 - 19);

    SetWindowPos(window, nullptr, 0, 0, 240, 170, SWP_NOMOVE | SWP_NOZORDER);
    rects(&outer, &client);
    EXPECT_EQ(outer.cx, 240);
    EXPECT_EQ(outer.cy, 170);
    EXPECT_EQ(client.cy, 170 - 19);
    EXPECT_FALSE(rd::host::ClientAreaFramebuffer(window, &cw, &ch));
    SetWindowPos(window, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
    rects(&outer, &client);
    EXPECT_EQ(outer.cy, 150);
    EXPECT_TRUE(rd::host::ClientAreaFramebuffer(window, &cw, &ch));

    const HMENU menu = GetMenu(window);
    SetMenu(window, nullptr);
    rects(&outer, &client);
    EXPECT_EQ(outer.cy, 150);
    EXPECT_EQ(client.cy, 150);
    EXPECT_FALSE(rd::host::ClientAreaFramebuffer(window, &cw, &ch));
    SetMenu(window, menu);
    rects(&outer, &client);
    EXPECT_EQ(client.cy, 150 - 19);
    EXPECT_TRUE(rd::host::ClientAreaFramebuffer(window, &cw, &ch));
    EXPECT_EQ(ch, 150 - 19);
}

TEST_F(WindowHost, AForcedDeviceLossLastsUntilLifted) {
    EXPECT_FALSE(rd::host::HasLostDisplay(window));
    rd::host::ForceDisplayLoss(window, true);
    EXPECT_TRUE(rd::host::HasLostDisplay(window));
    rd::host::ForceDisplayLoss(window, false);
    EXPECT_FALSE(rd::host::HasLostDisplay(window));
}

// A context handed on (as the catalogue's probe does) becomes the next
// window's own, and that window's context then holds what a context made for
// it holds on its first binding: the viewport and scissor box over the whole
// window, though the context was last bound to a 16 x 16 one. The reference
// is the driver's own defaults in a window that made its context itself.
TEST_F(WindowHost, AContextHandedOnIsTheNextWindowsWithTheDefaultsOfItsOwn) {
    auto box = [](HWND w, GLenum what) {
        EXPECT_TRUE(rd::host::MakeContextCurrent(w));
        std::array<GLint, 4> values{};
        glGetIntegerv(what, values.data());
        return values;
    };
    const std::array<GLint, 4> viewport = box(window, GL_VIEWPORT);
    const std::array<GLint, 4> scissor = box(window, GL_SCISSOR_BOX);
    EXPECT_GT(viewport[2], 16);

    rd::host::SetHostWindowGlAttributes();
    SDL_Window* hidden =
        SDL_CreateWindow("handed on", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(hidden, nullptr);
    SDL_GLContext context = SDL_GL_CreateContext(hidden);
    ASSERT_NE(context, nullptr);
    SDL_GL_MakeCurrent(hidden, nullptr);
    rd::host::HandOnGlContext(hidden, context);

    HWND taking =
        CreateWindowExA(0, "Host Test", "taking", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150,
                        nullptr, LoadMenuA(nullptr, MAKEINTRESOURCEA(141)), nullptr, nullptr);
    ASSERT_NE(taking, nullptr);
    EXPECT_EQ(rd::host::GlContextOf(taking), context);
    EXPECT_EQ(box(taking, GL_VIEWPORT), viewport);
    EXPECT_EQ(box(taking, GL_SCISSOR_BOX), scissor);

    // Taken once: the next window makes its own.
    HWND next =
        CreateWindowExA(0, "Host Test", "next", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150,
                        nullptr, LoadMenuA(nullptr, MAKEINTRESOURCEA(141)), nullptr, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(rd::host::GlContextOf(next), context);
    EXPECT_NE(rd::host::GlContextOf(next), nullptr);
    DestroyWindow(next);
    DestroyWindow(taking);
}

// The headless host runs only when asked for; once SDL's video has started,
// no other host can be asked for, and a name no host has is refused.
TEST_F(WindowHost, TheHostIsPickedOnceByName) {
    EXPECT_STREQ(rd::host::CurrentHostName(), "headless");
    EXPECT_FALSE(rd::host::UseHost("sdl"));
    EXPECT_FALSE(rd::host::UseHost("no such host"));
    EXPECT_FALSE(rd::host::UseHost(nullptr));
    EXPECT_STREQ(rd::host::CurrentHostName(), "headless");
}

} // namespace

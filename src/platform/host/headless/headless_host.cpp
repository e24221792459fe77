// The headless host: windows on SDL's offscreen driver (EGL pbuffers, seen by
// no one), no chrome, no system cursor and no display to lose unless a test
// forces it; the script stands for the user (headless_script.cpp) and
// message boxes are recorded and answered OK.
#include <SDL.h>
#include <epoxy/egl.h>

#include <algorithm>
#include <set>

#include "platform/host/headless/headless.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/host_driver.h"
#include "platform/host/host_state.h"
#include "platform/win32/win32.h"

namespace rd::host {

namespace headless {
namespace {

// The windows whose display a test has taken away.
std::set<HWND>& LostDisplays() {
    static std::set<HWND> lost;
    return lost;
}

// The size of the current context's pbuffer; -1 × -1 (matching no window)
// when it cannot be asked.
void FixedSurfaceSize(int* width, int* height) {
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLint w = -1, h = -1;
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE ||
        !eglQuerySurface(display, surface, EGL_WIDTH, &w) ||
        !eglQuerySurface(display, surface, EGL_HEIGHT, &h))
        w = h = -1;
    *width = w;
    *height = h;
}

// [SECTION] Windows
bool RealiseWindow(HostWindow& w, const HostWindowDesc& desc, const HostWindow* /*owner*/) {
    if (!CreateSdlWindow(w, desc))
        return false;
    // The offscreen driver's surface keeps the size the window was created
    // with.
    FixedSurfaceSize(&w.fixedSurfaceWidth, &w.fixedSurfaceHeight);
    return true;
}

void DestroyWindow(HostWindow& w) {
    LostDisplays().erase(w.window);
    ReleaseSdlWindow(w);
}

void SetWindowVisible(HostWindow& w, bool visible) {
    if (visible)
        SDL_ShowWindow(w.sdl);
    else
        SDL_HideWindow(w.sdl);
}

bool LostDisplay(const HostWindow& w) {
    return LostDisplays().count(w.window) != 0;
}

// [SECTION] Events
// Nothing arrives from outside: the wait only lets the clock move on.
void WaitEvents(int timeoutMs, bool /*eventsHandled*/) {
    SDL_Delay(static_cast<Uint32>(timeoutMs < 0 ? 5 : std::min(timeoutMs, 5)));
}

void EventsPumped() {
    RunDueSteps(false);
}

// [SECTION] Message boxes
int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    RecordedMessageBoxes().push_back({owner, text, caption, type});
    return IDOK;
}

// [SECTION] The window layer's waits
bool QueueDry() {
    return RunDueSteps(true);
}

} // namespace
} // namespace headless

std::vector<RecordedMessageBox>& RecordedMessageBoxes() {
    static std::vector<RecordedMessageBox> boxes;
    return boxes;
}

void ForceDisplayLoss(HWND window, bool lost) {
    if (!HasHostWindow(window))
        return;
    if (lost)
        headless::LostDisplays().insert(window);
    else
        headless::LostDisplays().erase(window);
}

bool UseHeadlessHost() {
    return UseHost(kHeadlessHost.name);
}

const HostDriver kHeadlessHost = {
    .name = "headless",
    .description = "SDL's offscreen driver, driven by a script",
    .sdlVideoDriver = "offscreen",
    .swapKeepsBackBuffer = true,
    .surfaceIsClientArea = true,
    .VideoProblem = nullptr,
    .DisplayDpi = nullptr,
    .RealiseWindow = headless::RealiseWindow,
    .DestroyWindow = headless::DestroyWindow,
    .SetWindowRect = SetSdlWindowRect,
    .SetWindowStyle = SetSdlWindowStyle,
    .SetWindowVisible = headless::SetWindowVisible,
    .SetWindowState = nullptr,
    .MaximizedRect = nullptr,
    .SetFullscreen = nullptr,
    .DisplayOrigin = nullptr,
    .LostDisplay = headless::LostDisplay,
    .WaitEvents = headless::WaitEvents,
    .TakeEvent = nullptr,
    .MouseButtonHeld = nullptr,
    .UpdateActivation = nullptr,
    .EventsPumped = headless::EventsPumped,
    .DrawChrome = nullptr,
    .ChromeOpen = nullptr,
    .ShowCursor = nullptr,
    .SetCursorImage = nullptr,
    .SetDefaultCursor = nullptr,
    .GlobalCursorPosition = nullptr,
    .MessageBox = headless::MessageBox,
    .QueueDry = headless::QueueDry,
    .DialogOpened = nullptr,
    .IdleTimeoutMs = ScriptIdleTimeoutMs,
};

} // namespace rd::host

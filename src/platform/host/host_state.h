// The host's record of each realised window and the state the shared host
// code and the hosts' own folders (sdl/, headless/) share. Platform-internal.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_driver.h"
#include "platform/host/host_windows.h"

struct ImGuiContext;

namespace rd::host {

struct HostWindow {
    HWND window = nullptr;
    SDL_Window* sdl = nullptr;
    SDL_GLContext gl = nullptr;
    Uint32 sdlId = 0;
    bool dialog = false;
    // The style the window layer asked for last (a fullscreen window shows
    // it once it is windowed again).
    bool bordered = true;
    bool resizable = false;
    // Shown for the first time, and the window manager has not placed it
    // yet: where it puts the content is not yet the window layer's word.
    bool everShown = false;
    bool awaitingPlacement = false;

    // The device's last presented frame (a texture of the device's, in this
    // window's context) and the GDI image shown until the next frame.
    unsigned frameTexture = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    // Or the frame was drawn straight into the client area of this window's
    // framebuffer (bottom-up rows). The framebuffer still holds it until a
    // swap of a window on a display; a host with chrome keeps a copy (top
    // row first) in frameCopy for the repaints after that (its dialogs and
    // menus are drawn over the frame).
    bool frameInWindow = false;
    bool frameInFramebuffer = false;
    unsigned frameCopy = 0;
    unsigned frameCopyFramebuffer = 0;
    // What the window's default framebuffer got when it was made.
    WindowBuffers buffers;
    // The offscreen driver's surface is a pbuffer that keeps the size the
    // window was created with (the client area then: the headless host's
    // surface has no menu band), whatever the window's size is now; 0 where
    // the surface follows the window.
    int fixedSurfaceWidth = 0;
    int fixedSurfaceHeight = 0;
    unsigned surfaceTexture = 0;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    bool showSurface = false;
    unsigned readFramebuffer = 0;
    int swapInterval = -2; // not set yet
    Uint32 lastPresentTicks = 0;

    int repaintFrames = 1; // chrome frames still to draw (ImGui settles over two)

    // The sdl host's chrome (sdl/sdl_chrome.cpp)
    ImGuiContext* imgui = nullptr;
    bool chromeReady = false;
    bool menuOpen = false;       // the menu bar's popup (or a dialog's list), as ImGui shows it
    int menuPopup = -1;          // the bar's title whose popup ImGui shows, -1 none
    HWND droppedCombo = nullptr; // the dialog's combo box whose list is shown

    // A border drag seen as resize events in quick succession
    Uint32 lastResizeTicks = 0;
};

struct HostState {
    bool videoReady = false;
    // SDL's video could not start for the host, or started on a driver the
    // host does not run on: the reason, said once; no second attempt.
    bool videoFailed = false;
    std::string videoError;
    const HostDriver* driver = nullptr; // picked at the first CurrentHost()
    const char* askedFor = nullptr;     // the name UseHost() was given
    std::map<HWND, std::unique_ptr<HostWindow>> windows;
    bool heapKeptForFrames = false;   // KeepTheHeapForFrames has run
    bool startupHeapReleased = false; // DeviceFrameBegins has trimmed the heaps
    // HandOnGlContext's window and context, until a window takes them.
    SDL_Window* handedOnWindow = nullptr;
    SDL_GLContext handedOnContext = nullptr;
};
HostState& State();
HostWindow* Find(HWND window);
HostWindow* FindBySdlId(Uint32 id);

// Sets glibc's heap to keep the memory a frame frees for the next frame
// (host_core.cpp); the first presented frame calls it, later calls do
// nothing.
void KeepTheHeapForFrames();

// [SECTION] SDL windows (host_core.cpp), for the hosts' hooks
// Both hosts show their windows through SDL (the desktop's video driver or
// the offscreen one); these are the parts they share.
// Creates w's hidden SDL window with an OpenGL 4.1 core context current,
// and fills w.sdl, w.gl, w.sdlId and w.buffers.
bool CreateSdlWindow(HostWindow& w, const HostWindowDesc& desc);
// The size of w's SDL window for a window layer rectangle (screen
// coordinates, menu bar included): all of it, or where the running host's
// surface is the client area alone (HostDriver::surfaceIsClientArea), the
// rows below the menu bar. Its top-left corner is the rectangle's either
// way.
void SurfaceSizeOf(const HostWindow& w, const RECT& rect, int* width, int* height);
// Releases what presenting made in w's context, the context and the window.
void ReleaseSdlWindow(HostWindow& w);
void SetSdlWindowRect(HostWindow& w, const RECT& rect);
void SetSdlWindowStyle(HostWindow& w, bool bordered, bool resizable);

// [SECTION] Events (host_events.cpp)
// Runs one SDL event through its window's hooks and the window layer.
void HandleEvent(const SDL_Event& event);
// Ends drags whose resize events have stopped while the button is up; true
// while a drag is still going on.
bool EndQuietDrags();
// Some window's chrome still has frames to draw.
bool ChromeBusy();

// [SECTION] Drawing (host_present.cpp)
// Draws the window: last frame or GDI image, then the chrome, then swaps.
void Repaint(HostWindow& w);
void ReleaseFrameCopy(HostWindow& w);
void ResetPresentedFrameCount();

} // namespace rd::host

// The host's record of each realised window and the state it shares between
// its files (windows, presenting, chrome, events, the headless script).
// Platform-internal.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_windows.h"

struct ImGuiContext;

namespace rd::host {

struct HostWindow {
    HWND window = nullptr;
    SDL_Window* sdl = nullptr;
    SDL_GLContext gl = nullptr;
    Uint32 sdlId = 0;
    bool dialog = false;

    // The device's last presented frame (a texture of the device's, in this
    // window's context) and the GDI image shown until the next frame.
    unsigned frameTexture = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    // Or the frame was drawn straight into the client area of this window's
    // framebuffer (bottom-up rows). The framebuffer still holds it until a
    // swap of a window on a display; the interactive host keeps a copy (top
    // row first) in frameCopy for the repaints after that (its dialogs and
    // menus are drawn over the frame).
    bool frameInWindow = false;
    bool frameInFramebuffer = false;
    unsigned frameCopy = 0;
    unsigned frameCopyFramebuffer = 0;
    // The window's framebuffer has the channels a device's frame needs.
    bool framebufferTakesFrames = false;
    // The offscreen driver's surface is a pbuffer that keeps the size the
    // window was created with, whatever the window's size is now; 0 where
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

    // The chrome
    ImGuiContext* imgui = nullptr;
    bool chromeReady = false;
    int repaintFrames = 1;    // chrome frames still to draw (ImGui settles over two)
    bool menuOpen = false;    // the menu bar's popup (or a dialog's list), as ImGui shows it
    bool closePopups = false; // Escape while it is open: close it at the next frame

    // A border drag seen as resize events in quick succession
    Uint32 lastResizeTicks = 0;

    bool lostDisplay = false; // the headless host's forced device loss
};

struct HostState {
    bool videoReady = false;
    bool kindChosen = false;
    HostKind kind = HostKind::Interactive;
    std::map<HWND, std::unique_ptr<HostWindow>> windows;
    SDL_Cursor* cursor = nullptr;
    bool appFocused = true;
};
HostState& State();
HostWindow* Find(HWND window);
HostWindow* FindBySdlId(Uint32 id);
bool Headless();

// [SECTION] Drawing (host_present.cpp, host_chrome.cpp)
// Draws the window: last frame or GDI image, then the chrome, then swaps.
void Repaint(HostWindow& w);
void DrawChrome(HostWindow& w, int drawableWidth, int drawableHeight);
void ReleaseFrameCopy(HostWindow& w);
void ReleaseChrome(HostWindow& w);
void ChromeEvent(HostWindow& w, const SDL_Event& event);
bool ChromeWantsKeyboard(const HostWindow& w);
// The actions the user took in the chrome during the last frame are applied
// after it, outside ImGui, since they run window procedures.
void ApplyChromeActions();

// [SECTION] Headless script (headless_script.cpp)
bool RunDueSteps(bool queueDry);
void ResetPresentedFrameCount();
void FramePresented(HWND window);

} // namespace rd::host

// The hosts as drivers: one table of hooks that every host fills, and the
// bootstrap list the host is picked from by name. The code shared by all
// hosts (host_core.cpp, host_events.cpp, host_present.cpp) calls these hooks
// and never asks which host runs; what differs between hosts lives in the
// host's own folder (sdl/: windows on the desktop with their chrome;
// headless/: SDL's offscreen driver, driven by a script).
//
// A hook marked "optional" may be nullptr; the line says what its absence
// means. The others are set by every host.
#pragma once

#include <SDL.h>

#include "platform/host/host_windows.h"

namespace rd::host {

struct HostWindow;
struct FullscreenMode;

struct HostDriver {
    const char* name;        // as UseHost() asks for it: "sdl", "headless"
    const char* description; // one line for messages
    // The SDL video driver the host runs on; nullptr: SDL's own choice.
    const char* sdlVideoDriver;
    // A buffer swap keeps what the window's back buffer held (an offscreen
    // pbuffer), so a frame drawn into it is still there afterwards.
    bool swapKeepsBackBuffer;
    // The window's surface (its SDL window, the drawable) is the client area
    // alone: a host that draws no chrome does not make the menu bar's rows.
    // Otherwise the surface is the window layer's whole rectangle, the menu
    // band in its top rows. The window layer's geometry is the same either
    // way.
    bool surfaceIsClientArea;
    // Optional: SDL's video has started (sdlError nullptr) or failed with
    // sdlError; the message that says why the host cannot run, or nullptr
    // when it can. Absent: SDL's own error, and any video driver will do.
    const char* (*VideoProblem)(const char* sdlError);

    // Optional: the display's DPI once video has started (0 when unknown);
    // absent, the chrome is drawn at 96 DPI.
    float (*DisplayDpi)();

    // [SECTION] Windows
    // Makes w's SDL window and OpenGL context from desc (w.window is set,
    // owner is the owner's record or nullptr); false leaves nothing made.
    bool (*RealiseWindow)(HostWindow& w, const HostWindowDesc& desc, const HostWindow* owner);
    // Releases everything the host made for w (the record is erased after).
    void (*DestroyWindow)(HostWindow& w);
    // Moves and sizes w's content area to rect (screen coordinates).
    void (*SetWindowRect)(HostWindow& w, const RECT& rect);
    // Shows or removes the border and the resize handles.
    void (*SetWindowStyle)(HostWindow& w, bool bordered, bool resizable);
    // Shows (and raises) or hides w.
    void (*SetWindowVisible)(HostWindow& w, bool visible);
    // Optional: minimises, maximises or restores w (SW_MINIMIZE, SW_SHOWMAXIMIZED,
    // SW_RESTORE); absent, the window's state is the window layer's alone.
    void (*SetWindowState)(HostWindow& w, int showCommand);
    // Optional: the rectangle a maximised w takes; absent, the desktop's.
    bool (*MaximizedRect)(const HostWindow& w, RECT* rect);
    // Optional: w covers its display in mode (nullptr: windowed again);
    // absent, a fullscreen window is only the window layer's rectangle.
    void (*SetFullscreen)(HostWindow& w, const FullscreenMode* mode);
    // Optional: the top-left corner of w's display; absent, (0, 0).
    bool (*DisplayOrigin)(const HostWindow& w, POINT* origin);
    // w's display has gone from under a device (as after Alt+Tab from fullscreen).
    bool (*LostDisplay)(const HostWindow& w);

    // [SECTION] Events
    // The program waits for messages: take the host's events for up to
    // timeoutMs (negative: as long as it takes); eventsHandled says the
    // pump has just handled some.
    void (*WaitEvents)(int timeoutMs, bool eventsHandled);
    // Optional: sees each event of w before the window layer does; true
    // when the host took it. Absent, none is taken.
    bool (*TakeEvent)(HostWindow& w, const SDL_Event& event);
    // Optional: the left mouse button is held now (a border drag goes on);
    // absent, it never is.
    bool (*MouseButtonHeld)();
    // Optional: follows which of the program's windows has the keyboard and
    // tells the window layer when the program gains or loses it; absent,
    // the program stays active.
    void (*UpdateActivation)();
    // Optional: the end of every pump, after the repaints.
    void (*EventsPumped)();

    // [SECTION] Drawing
    // Optional: draws w's chrome (menu bar, dialog controls) over the client
    // image in the current context; absent, the host draws none (and leaves
    // the menu band of a frame drawn in the window as it is).
    void (*DrawChrome)(HostWindow& w, int drawableWidth, int drawableHeight);
    // Optional: w's chrome has an open menu or list that is being drawn.
    bool (*ChromeOpen)(const HostWindow& w);

    // [SECTION] Cursor (all optional; absent, there is no system cursor)
    void (*ShowCursor)(bool show);
    // 32-bit pixels 0xAARRGGBB, top row first.
    void (*SetCursorImage)(const std::uint32_t* pixels, int width, int height, int hotX, int hotY);
    void (*SetDefaultCursor)();
    bool (*GlobalCursorPosition)(POINT* point);

    // [SECTION] Message boxes
    // Shows the box and returns the button pressed (IDOK, IDCANCEL).
    int (*MessageBox)(HWND owner, const char* text, const char* caption, UINT type);

    // [SECTION] The window layer's waits (all optional)
    // The queue was found empty; true when the host did something (so the
    // caller looks again before waiting). Absent, nothing happens.
    bool (*QueueDry)();
    // A modal dialog has been shown and received WM_INITDIALOG.
    void (*DialogOpened)(HWND dialog);
    // How long a wait for messages may find nothing before the host gives
    // up; absent, the wait lasts as long as it takes.
    int (*IdleTimeoutMs)();
};

// One entry of the bootstrap list. A host that is demand-only runs only when
// asked for by name, with UseHost() or with SDL_VIDEODRIVER naming one of its
// SDL video drivers; otherwise the first host that is not runs.
struct HostBootstrap {
    const HostDriver* driver;
    bool demandOnly;
    const char* const* videoDriverNames; // SDL_VIDEODRIVER values that ask for it, nullptr-ended
};

// The hosts, in the order they are tried (host_core.cpp).
extern const HostDriver kSdlHost;      // sdl/sdl_host.cpp
extern const HostDriver kHeadlessHost; // headless/headless_host.cpp

// The running host, picked at the first call.
const HostDriver& CurrentHost();

} // namespace rd::host

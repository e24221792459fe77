// The host: what the window layer's windows and the device's frames are shown
// on. Every host is a driver behind one table of hooks (host_driver.h) and
// lives in a folder of its own: sdl/ (SDL2 windows on the desktop, Dear ImGui
// for the menu bar and dialogs, SDL message boxes) and headless/ (SDL's
// offscreen driver; input, window actions and the clock come from a script,
// message boxes are recorded and answered OK).
//
// Only the platform layer calls this. The window layer (win32) owns the
// windows and their messages and asks the host to realise them; the device
// (d3d9) draws with OpenGL into the host window's context and hands every
// presented frame to the host, which shows it in the client area below its
// own chrome (the menu bar) and keeps it for repaints while the application
// is paused.
#pragma once

#include <SDL.h>

#include "platform/win32/win32_types.h"

namespace rd::host {

// The host is picked once, at the first window or device, from the
// bootstrap list by name: "headless" runs only when asked for, by this call
// (tests, the capture tool) or by SDL_VIDEODRIVER=offscreen (or dummy);
// "sdl" otherwise. False, and nothing changed, for a name no host has or
// once SDL's video has started.
bool UseHost(const char* name);
// The running host's name.
const char* CurrentHostName();

// SDL is initialised (video and events) on first use; false with SDL's error
// in *error when no video driver works (no display and no offscreen driver).
bool EnsureVideo(const char** error = nullptr);

// [SECTION] Windows and OpenGL contexts (OpenGL only)
// This section and the next can only be filled by an OpenGL renderer: SDL
// windows, OpenGL contexts and OpenGL texture names. A second renderer would
// replace these two sections of the contract.
//
// The host window behind a top-level window of the window layer; nullptr
// when the window has none (child controls, destroyed windows).
SDL_Window* SdlWindowOf(HWND window);

// The window's OpenGL 4.1 core context, created with the window. The device
// makes it current with MakeContextCurrent before its own GL calls; the host
// may make it current for its chrome in between, so the device re-binds the
// state it relies on (framebuffer, program, vertex array) after any host call.
SDL_GLContext GlContextOf(HWND window);
bool MakeContextCurrent(HWND window);

// The OpenGL attributes every host window is made with (4.1 core, double
// buffered, 8-bit RGB without alpha, a 16-bit depth buffer and no stencil:
// what the default device's D16 needs), set for the next SDL_CreateWindow.
void SetHostWindowGlAttributes();

// What a window's default framebuffer holds, in bits, as the driver made it:
// a driver may give more than the attributes ask for (GLX's visual choice
// prefers the largest depth buffer: under Xvfb a window asked for 16 bits
// gets 32), and a display without such buffers gives what it has. 0 for a
// buffer the window has not.
struct WindowBuffers {
    int red = 0, green = 0, blue = 0;
    int depth = 0, stencil = 0;
    int samples = 0; // 0: single-sampled
};
// False for a window the host has not realised.
bool WindowBuffersOf(HWND window, WindowBuffers* buffers);
// The attributes for a display without those buffers: the 4.1 core context
// alone, everything else at SDL's defaults.
void SetContextOnlyGlAttributes();

// A hidden SDL window and its context, made under SetHostWindowGlAttributes
// and current nowhere: the next host window made takes the context as its
// own instead of making one (OpenGL's first-binding defaults, the viewport
// and scissor box over the new window, set again), and the hidden window is
// destroyed. A context the new window cannot use is deleted and a new one
// made, as without it. One handed on before and not taken is deleted first.
// The catalogue's probe hands its context on, so that the driver builds one
// context for the probe and the device's window, not two.
void HandOnGlContext(SDL_Window* window, SDL_GLContext context);

// [SECTION] Presenting (OpenGL only)
// The device's presented frame for the window (when it cannot draw into the
// window itself, below): an OpenGL texture name (glTexture) in the
// window's context, width × height texels, top row first (row 0 is the top of
// the image). The host draws it stretched over the client area, then its
// chrome, then swaps with the given interval (0 immediate, 1 vertical sync).
// The texture must stay valid until the next PresentFrame or ForgetFrame.
// The host draws in the device's context here and in every repaint, and it
// leaves the OpenGL state as it found it (the plain defaults the device
// leaves before it presents) apart from the framebuffer binding, the
// viewport, the scissor test, the colour mask, the clear colour, the pixel
// unpack settings and the 2D texture on unit 0, which the device sets again
// before its next draw.
void PresentFrame(HWND window, unsigned glTexture, int width, int height, int swapInterval);
// The device is going away: the host stops drawing the texture.
void ForgetFrame(HWND window);

// A device whose back buffer is exactly the client area draws its frames
// straight into the window's own framebuffer instead of a texture: nothing
// is copied at Present, so a software rasteriser never has to finish a
// frame before the next one is begun. Whether the window's buffers hold
// the device's formats is the device's to judge (WindowBuffersOf). True,
// with the client area's size, when the window's surface has the client
// area now (the offscreen driver's surface keeps the size the window was
// created with). The client area is the bottom clientHeight rows of the
// framebuffer, below the menu band where the host draws its chrome in the
// window (the headless host's surface is the client area alone); OpenGL's
// rows run bottom-up there. Asked when a frame of the device's begins,
// which ends the showing of the window's GDI image (as PresentFrame does).
bool ClientAreaFramebuffer(HWND window, int* clientWidth, int* clientHeight);
// A frame of the device's begins (every frame; the host acts on the first:
// what start-up freed goes back to the system before the frame's own peak
// of memory).
void DeviceFrameBegins();

// The frame the device drew into the client area of the window's
// framebuffer is complete: the host adds its chrome and swaps. The frame
// stays available for repaints and read-back until the next frame or
// ForgetFrame.
void PresentClientArea(HWND window, int width, int height, int swapInterval);

// [SECTION] GDI images
// GDI drawing on a window (GetDC, DrawTextA): the window layer keeps a 32-bit
// 0x00RRGGBB image of the client area and hands it over after every drawing
// call that touched it; the host shows it over the client area until the next
// PresentFrame (the loading notice appears this way before any device exists).
void PresentWindowSurface(HWND window, const std::uint32_t* pixels, int width, int height,
                          int pitchBytes);

// [SECTION] Display facts for the real machine's description
struct DisplayModeInfo {
    int width;
    int height;
    int refreshRate;      // Hz, 0 when unknown
    std::uint32_t format; // SDL_PixelFormatEnum
};
int DisplayCount();
const char* DisplayName(int display);
bool DesktopMode(int display, DisplayModeInfo* mode);
int DisplayModeCount(int display);
bool DisplayMode(int display, int index, DisplayModeInfo* mode);

// [SECTION] Window state the device asks about
// A fullscreen device is lost while its window is minimised or has lost the
// display; the headless host can also lose it on purpose (ForceDisplayLoss).
bool IsMinimized(HWND window);
bool HasLostDisplay(HWND window);

// [SECTION] Fullscreen
struct FullscreenMode {
    int width;
    int height;
    int refreshRate; // Hz, 0: any
};
// The top-left corner of the display the window is on, where a fullscreen
// window goes; (0, 0) on a host without displays.
POINT DisplayOrigin(HWND window);
// The window covers its display in `mode` (the display keeps its own mode
// when that is the same size), or is windowed again with nullptr. Nothing
// happens on a host without displays: there the window layer's rectangle
// is all there is.
void SetFullscreen(HWND window, const FullscreenMode* mode);
// The host shows a system cursor (the device's cursor then goes there).
bool ShowsSystemCursor();

} // namespace rd::host

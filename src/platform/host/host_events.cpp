// The host's events become the window layer's messages: window changes
// (a border drag is seen as resize events in quick succession and ends when
// they stop with the mouse button up), close, expose, focus, keys with their
// virtual-key codes, and the mouse. While the program waits, the chrome keeps
// being drawn. The waiting itself and what a host adds to events (its chrome,
// the keyboard focus) are the running host's hooks.
#include <SDL.h>

#include <algorithm>

#include "platform/host/host_state.h"
#include "platform/win32/host_entry.h"

namespace rd::host {

namespace {

// Resize events further apart than this end a drag.
constexpr Uint32 kDragQuietMs = 250;
// The largest frame (left border, title bar) a window manager's placement
// is taken to have moved a new window's content by.
constexpr int kFrameOffsetMax = 64;

// The window's chrome has an open menu or list.
bool ChromeOpen(const HostWindow& w) {
    return CurrentHost().ChromeOpen && CurrentHost().ChromeOpen(w);
}

// The letter or digit of the key's position on a US layout, or 0.
int PositionLetterOrDigit(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return 'A' + (code - SDL_SCANCODE_A);
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return '1' + (code - SDL_SCANCODE_1);
    if (code == SDL_SCANCODE_0)
        return '0';
    return 0;
}

int VirtualKey(const SDL_Keysym& keysym) {
    const SDL_Keycode key = keysym.sym;
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    // As on the platform: where the layout puts no Latin letter or digit on
    // a letter or digit key (Cyrillic, Greek, AZERTY's top row), the virtual
    // key is the one of the key's place on a US layout.
    if (const int positional = PositionLetterOrDigit(keysym.scancode))
        return positional;
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + (key - SDLK_F1);
    switch (key) {
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_PAUSE:
        return VK_PAUSE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    default:
        return 0;
    }
}

RECT SdlRect(const HostWindow& w) {
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(w.sdl, &x, &y);
    SDL_GetWindowSize(w.sdl, &width, &height);
    return {x, y, x + width, y + height};
}

void WindowEvent(HostWindow& hw, const SDL_WindowEvent& e) {
    const HWND h = hw.window;
    win32::HostWindowFacts facts;
    if (!win32::HostFactsOf(h, &facts))
        return;
    const win32::HostWindowFacts* w = &facts;
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        win32::HostClose(h);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        hw.repaintFrames = std::max(hw.repaintFrames, 1);
        win32::HostExpose(h);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // A dialog has no minimise box, and the owner of a modal dialog
        // takes no input: a window manager that minimises them anyway (a
        // dialog and its owner go together) has them restored at once, so
        // the dialog the program waits on never goes out of reach and the
        // window layer sees no minimise it could not have had.
        if (w->dialog || w->disabled) {
            if (CurrentHost().SetWindowState)
                CurrentHost().SetWindowState(hw, SW_RESTORE);
            break;
        }
        win32::HostMinimize(h);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (!w->maximized || w->minimized) {
            const RECT r = SdlRect(hw);
            win32::HostMaximize(h, r);
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (w->minimized || w->maximized) {
            const RECT r = SdlRect(hw);
            win32::HostRestore(h, &r);
        }
        break;
    case SDL_WINDOWEVENT_MOVED:
        if (hw.awaitingPlacement && !w->minimized && !w->maximized) {
            // A window manager puts a new window's frame where the program
            // asked for the window, which moves the content by the frame's
            // size. The content goes where the window layer has it, so that
            // the rectangle the program reads is where the window is (and a
            // later SetWindowPos with it moves nothing).
            // Only an offset the size of a frame's left border and title
            // bar is the window manager's placement; anything else is a
            // move of its own (the window layer hears of it as one).
            hw.awaitingPlacement = false;
            const int dx = e.data1 - w->rect.left;
            const int dy = e.data2 - w->rect.top;
            // A frame that would then reach past the desktop's top or left
            // edge (a window asked for at the very edge) stays where the
            // window manager put it, so its title bar can be reached.
            const RECT desktop = DesktopRect();
            const bool frameOffset = dx >= 0 && dx <= kFrameOffsetMax && dy >= 0 &&
                                     dy <= kFrameOffsetMax && (dx != 0 || dy != 0) &&
                                     w->rect.left - dx >= desktop.left &&
                                     w->rect.top - dy >= desktop.top;
            if (frameOffset && !(SDL_GetWindowFlags(hw.sdl) & SDL_WINDOW_FULLSCREEN)) {
                SDL_SetWindowPosition(hw.sdl, w->rect.left, w->rect.top);
                break;
            }
        }
        if (!w->minimized && (e.data1 != w->rect.left || e.data2 != w->rect.top))
            win32::HostMoved(h, e.data1, e.data2);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        const int width = e.data1;
        const int height = e.data2;
        int ownWidth = 0, ownHeight = 0;
        SurfaceSizeOf(hw, w->rect, &ownWidth, &ownHeight);
        if (w->minimized || (width == ownWidth && height == ownHeight))
            break; // our own change coming back, or nothing new
        const Uint32 flags = SDL_GetWindowFlags(hw.sdl);
        if ((flags & SDL_WINDOW_MAXIMIZED) && !w->maximized) {
            win32::HostMaximize(h, SdlRect(hw));
        } else if (!(flags & SDL_WINDOW_MAXIMIZED) && w->maximized) {
            const RECT r = SdlRect(hw);
            win32::HostRestore(h, &r);
        } else if (flags & SDL_WINDOW_FULLSCREEN) {
            // A fullscreen switch is no drag: the new size arrives at once.
            win32::HostFullscreenResized(h, width, height);
        } else {
            win32::HostResizeStep(h, width, height);
            hw.lastResizeTicks = SDL_GetTicks();
        }
        hw.repaintFrames = std::max(hw.repaintFrames, 1);
        break;
    }
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_LEAVE:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        hw.repaintFrames = std::max(hw.repaintFrames, 1);
        break;
    default:
        break;
    }
}

Uint32 EventWindowId(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return e.key.windowID;
    case SDL_TEXTINPUT:
        return e.text.windowID;
    case SDL_MOUSEMOTION:
        return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return e.button.windowID;
    case SDL_MOUSEWHEEL:
        return e.wheel.windowID;
    default:
        return 0;
    }
}

} // namespace

void HandleEvent(const SDL_Event& e) {
    // SDL turns SIGINT and SIGTERM (and a session's end) into SDL_QUIT.
    if (e.type == SDL_QUIT) {
        win32::HostEndSession();
        return;
    }
    HostWindow* hw = FindBySdlId(EventWindowId(e));
    if (!hw)
        return;
    const bool taken = CurrentHost().TakeEvent && CurrentHost().TakeEvent(*hw, e);
    hw = FindBySdlId(EventWindowId(e));
    if (!hw)
        return;
    const HWND h = hw->window;
    switch (e.type) {
    case SDL_WINDOWEVENT:
        WindowEvent(*hw, e.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int vk = VirtualKey(e.key.keysym);
        const bool down = e.type == SDL_KEYDOWN;
        // A key the host takes (for an open menu or list) is not the
        // program's; its release still clears the key state.
        if (down && taken)
            break;
        win32::HostKey(win32::KeyboardTarget(), vk, down);
        break;
    }
    case SDL_MOUSEMOTION: {
        win32::HostWindowFacts facts;
        const int menu = win32::HostFactsOf(h, &facts) ? facts.menuBarHeight : 0;
        if (e.motion.y >= menu)
            win32::HostMouseMove(h, e.motion.x, e.motion.y - menu);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
            win32::HostMouseButton(h, VK_LBUTTON, e.type == SDL_MOUSEBUTTONDOWN);
        else if (e.button.button == SDL_BUTTON_RIGHT)
            win32::HostMouseButton(h, VK_RBUTTON, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEWHEEL:
        win32::HostMouseWheel(h,
                              e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
        break;
    default:
        break;
    }
}

bool EndQuietDrags() {
    bool pending = false;
    const Uint32 now = SDL_GetTicks();
    for (HWND h : win32::TopLevelWindows()) {
        HostWindow* hw = Find(h);
        if (!hw || !win32::HostIsSizing(h))
            continue;
        const bool buttonDown = CurrentHost().MouseButtonHeld && CurrentHost().MouseButtonHeld();
        if (!buttonDown && now - hw->lastResizeTicks > kDragQuietMs)
            win32::HostResizeEnd(h);
        else
            pending = true;
    }
    return pending;
}

namespace {

void RepaintWhatNeedsIt() {
    const Uint32 now = SDL_GetTicks();
    std::vector<HWND> due;
    for (auto& [h, w] : State().windows) {
        win32::HostWindowFacts layer;
        if (!win32::HostFactsOf(h, &layer) || !layer.visible || layer.minimized)
            continue;
        // A window that is presenting frames gets its chrome with them.
        const bool presenting =
            (w->frameTexture || w->frameInWindow) && now - w->lastPresentTicks < 100;
        if ((w->repaintFrames > 0 || ChromeOpen(*w)) && !presenting)
            due.push_back(h);
    }
    for (HWND h : due) {
        if (HostWindow* w = Find(h))
            Repaint(*w);
    }
}

} // namespace

bool ChromeBusy() {
    for (auto& [h, w] : State().windows) {
        if (w->repaintFrames > 0 || ChromeOpen(*w))
            return true;
    }
    return false;
}

void RequestRepaint(HWND window) {
    if (HostWindow* w = Find(window))
        w->repaintFrames = std::max(w->repaintFrames, 2);
}

void PumpEvents(bool wait, int timeoutMs) {
    if (!State().videoReady)
        return;
    const HostDriver& host = CurrentHost();
    SDL_Event e;
    bool any = false;
    while (SDL_PollEvent(&e)) {
        HandleEvent(e);
        any = true;
    }
    if (wait)
        host.WaitEvents(timeoutMs, any);
    EndQuietDrags();
    if (host.UpdateActivation)
        host.UpdateActivation();
    RepaintWhatNeedsIt();
    if (host.EventsPumped)
        host.EventsPumped();
}

} // namespace rd::host

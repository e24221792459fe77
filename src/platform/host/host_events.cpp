// The host's events become the window layer's messages: window changes
// (a border drag is seen as resize events in quick succession and ends when
// they stop with the mouse button up), close, expose, focus, keys with their
// virtual-key codes, and the mouse. While the program waits, the chrome keeps
// being drawn.
#include <SDL.h>

#include <algorithm>

#include "platform/host/host_state.h"
#include "platform/win32/window_internal.h"

namespace rd::host {

namespace {

// Resize events further apart than this end a drag.
constexpr Uint32 kDragQuietMs = 250;

int VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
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
    win32::Window* w = win32::FindWindow(h);
    if (!w)
        return;
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        win32::HostClose(h);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        hw.repaintFrames = std::max(hw.repaintFrames, 1);
        win32::HostExpose(h);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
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
        if (!w->minimized && (e.data1 != w->rect.left || e.data2 != w->rect.top))
            win32::HostMoved(h, e.data1, e.data2);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        const int width = e.data1;
        const int height = e.data2;
        if (w->minimized ||
            (width == w->rect.right - w->rect.left && height == w->rect.bottom - w->rect.top))
            break; // our own change coming back, or nothing new
        const Uint32 flags = SDL_GetWindowFlags(hw.sdl);
        if ((flags & SDL_WINDOW_MAXIMIZED) && !w->maximized) {
            win32::HostMaximize(h, SdlRect(hw));
        } else if (!(flags & SDL_WINDOW_MAXIMIZED) && w->maximized) {
            const RECT r = SdlRect(hw);
            win32::HostRestore(h, &r);
        } else if (flags & SDL_WINDOW_FULLSCREEN) {
            // A fullscreen switch is no drag: the new size arrives at once.
            RECT r = w->rect;
            r.right = r.left + width;
            r.bottom = r.top + height;
            win32::ApplyWindowRect(*w, r, SIZE_RESTORED, true);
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

void HandleEvent(const SDL_Event& e) {
    HostWindow* hw = FindBySdlId(EventWindowId(e));
    if (!hw)
        return;
    ChromeEvent(*hw, e);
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
        const int vk = VirtualKey(e.key.keysym.sym);
        const bool down = e.type == SDL_KEYDOWN;
        // A key the chrome takes (an open menu or list) is not the program's;
        // its release still clears the key state.
        if (down && ChromeWantsKeyboard(*hw)) {
            if (vk == VK_ESCAPE) {
                hw->closePopups = true;
                hw->repaintFrames = std::max(hw->repaintFrames, 2);
            }
            break;
        }
        win32::HostKey(win32::KeyboardTarget(), vk, down);
        break;
    }
    case SDL_MOUSEMOTION: {
        const win32::Window* w = win32::FindWindow(h);
        const int menu = w ? win32::MenuBarHeightOf(*w) : 0;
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

// Ends drags whose resize events have stopped while the button is up.
bool EndQuietDrags() {
    bool pending = false;
    const Uint32 now = SDL_GetTicks();
    for (HWND h : win32::TopLevelWindows()) {
        HostWindow* hw = Find(h);
        if (!hw || !win32::HostIsSizing(h))
            continue;
        const bool buttonDown =
            Headless() ? false
                       : (SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
        if (!buttonDown && now - hw->lastResizeTicks > kDragQuietMs)
            win32::HostResizeEnd(h);
        else
            pending = true;
    }
    return pending;
}

void UpdateAppActivation() {
    if (Headless())
        return;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    bool ours = false;
    for (auto& [h, w] : State().windows)
        ours = ours || (w->sdl == focus);
    if (ours != State().appFocused) {
        State().appFocused = ours;
        win32::HostActivateApp(ours);
    }
}

void RepaintWhatNeedsIt() {
    const Uint32 now = SDL_GetTicks();
    std::vector<HWND> due;
    for (auto& [h, w] : State().windows) {
        const win32::Window* layer = win32::FindWindow(h);
        if (!layer || !(layer->style & WS_VISIBLE) || layer->minimized)
            continue;
        // A window that is presenting frames gets its chrome with them.
        const bool presenting =
            (w->frameTexture || w->frameInWindow) && now - w->lastPresentTicks < 100;
        if ((w->repaintFrames > 0 || w->menuOpen) && !presenting)
            due.push_back(h);
    }
    for (HWND h : due) {
        if (HostWindow* w = Find(h))
            Repaint(*w);
    }
    ApplyChromeActions();
}

bool ChromeBusy() {
    for (auto& [h, w] : State().windows) {
        if (w->repaintFrames > 0 || w->menuOpen)
            return true;
    }
    return false;
}

} // namespace

void RequestRepaint(HWND window) {
    if (HostWindow* w = Find(window))
        w->repaintFrames = std::max(w->repaintFrames, 2);
}

void PumpEvents(bool wait, int timeoutMs) {
    if (!State().videoReady)
        return;
    SDL_Event e;
    bool any = false;
    while (SDL_PollEvent(&e)) {
        HandleEvent(e);
        any = true;
    }
    if (wait && !any && !Headless()) {
        // Chrome that is still settling (or an open menu) is drawn at about
        // 60 frames a second; otherwise the wait is for the next event.
        int limit = timeoutMs;
        if (ChromeBusy() || EndQuietDrags())
            limit = (limit < 0) ? 16 : std::min(limit, 16);
        const int got = limit < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, limit);
        if (got) {
            HandleEvent(e);
            while (SDL_PollEvent(&e))
                HandleEvent(e);
        }
    } else if (wait && Headless()) {
        SDL_Delay(static_cast<Uint32>(timeoutMs < 0 ? 5 : std::min(timeoutMs, 5)));
    }
    EndQuietDrags();
    UpdateAppActivation();
    RepaintWhatNeedsIt();
    if (Headless())
        RunDueSteps(false);
}

} // namespace rd::host

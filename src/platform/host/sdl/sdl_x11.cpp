// What the sdl host tells an X11 window manager beyond SDL's own calls: a
// dialog window is a modal dialog of its owner (its type, its state, and
// only moving and closing among its functions), and the display's DPI from
// the Xft.dpi resource that desktops set. On other video drivers (Wayland)
// none of this applies and nothing is done.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdlib>
#include <cstring>

#include "platform/host/sdl/sdl_host.h"

namespace rd::host {

namespace {

bool X11Of(SDL_Window* window, Display** display, Window* x11) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *x11 = info.info.x11.window;
    return true;
}

// The _MOTIF_WM_HINTS record: flags, functions, decorations, input mode, status.
constexpr long kMotifFunctions = 1L << 0;
constexpr long kMotifDecorations = 1L << 1;
constexpr long kMotifFunctionMove = 1L << 2;
constexpr long kMotifFunctionClose = 1L << 5;
constexpr long kMotifDecorBorder = 1L << 1;
constexpr long kMotifDecorTitle = 1L << 3;
constexpr long kMotifDecorMenu = 1L << 4;

} // namespace

void MarkModalDialog(SDL_Window* dialog) {
    Display* display = nullptr;
    Window window = 0;
    if (!X11Of(dialog, &display, &window))
        return;
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialogType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialogType), 1);
    // Set before the window is mapped, the state is the window manager's
    // to keep from then on.
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&modal), 1);
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    const long hints[5] = {kMotifFunctions | kMotifDecorations,
                           kMotifFunctionMove | kMotifFunctionClose,
                           kMotifDecorBorder | kMotifDecorTitle | kMotifDecorMenu, 0, 0};
    XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    XFlush(display);
}

float X11ResourceDpi(SDL_Window* window) {
    Display* display = nullptr;
    Window x11 = 0;
    if (!X11Of(window, &display, &x11))
        return 0.0f;
    const char* resources = XResourceManagerString(display);
    if (!resources)
        return 0.0f;
    // The resource database as the server holds it (xrdb): "Xft.dpi: 144".
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database)
        return 0.0f;
    char* kind = nullptr;
    XrmValue value{};
    float dpi = 0.0f;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &kind, &value) && value.addr) {
        char* end = nullptr;
        const double parsed = std::strtod(value.addr, &end);
        if (end != value.addr && parsed >= 24.0 && parsed <= 960.0)
            dpi = static_cast<float>(parsed);
    }
    XrmDestroyDatabase(database);
    return dpi;
}

} // namespace rd::host

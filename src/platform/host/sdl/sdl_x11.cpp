// What the sdl host does on X11 beyond SDL's own calls: a dialog window is a
// modal dialog of its owner to the window manager (its type, its state, and
// only moving and closing among its functions), SDL's wake-up messages to a
// window that is gone are no fatal error, and the display's DPI comes from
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

// The request code of SendEvent (X_SendEvent of <X11/Xproto.h>, which
// cannot be included next to the window layer's types).
constexpr unsigned char kSendEventRequest = 25;

XErrorHandler previousHandler = nullptr;

// SDL ends a wait for events by sending a client message to one of the
// program's windows on a second connection to the server. When that window
// is destroyed on the main connection meanwhile (a dialog closed by the key
// whose event ended the wait), the server may take the destruction first,
// and Xlib's default handler ends the program over the BadWindow error of
// that send. Such a message is only a wake-up and nobody waits for it any
// more: that one error is left aside, every other goes to the handler that
// was there before.
int FilterXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == kSendEventRequest)
        return 0;
    return previousHandler ? previousHandler(display, error) : 0;
}

} // namespace

void FilterWakeUpErrors(SDL_Window* window) {
    static bool installed = false;
    Display* display = nullptr;
    Window x11 = 0;
    if (installed || !X11Of(window, &display, &x11))
        return;
    installed = true;
    previousHandler = XSetErrorHandler(FilterXError);
}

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

float X11ResourceDpi() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return 0.0f;
    // A connection of its own for the one question (no window need exist).
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0.0f;
    const char* resources = XResourceManagerString(display);
    if (!resources) {
        XCloseDisplay(display);
        return 0.0f;
    }
    // The resource database as the server holds it (xrdb): "Xft.dpi: 144".
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database) {
        XCloseDisplay(display);
        return 0.0f;
    }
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
    XCloseDisplay(display);
    return dpi;
}

} // namespace rd::host

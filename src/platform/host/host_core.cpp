// The host's shared part: the bootstrap list and the running host, SDL's
// video, the displays, the realised windows' records and the SDL windows
// both hosts show them with, and the calls of the host contract, each
// handed to the running host's hooks.
#include <SDL.h>
#include <epoxy/gl.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/host_state.h"
#include "platform/win32/host_entry.h"

namespace rd::host {

HostState& State() {
    static HostState state;
    return state;
}

HostWindow* Find(HWND window) {
    auto& w = State().windows;
    const auto it = w.find(window);
    return it == w.end() ? nullptr : it->second.get();
}

HostWindow* FindBySdlId(Uint32 id) {
    for (auto& [h, w] : State().windows) {
        if (w->sdlId == id)
            return w.get();
    }
    return nullptr;
}

// [SECTION] The bootstrap list and the running host
namespace {

const char* const kHeadlessVideoDrivers[] = {"offscreen", "dummy", nullptr};

const HostBootstrap kBootstrap[] = {
    {&kSdlHost, false, nullptr},
    {&kHeadlessHost, true, kHeadlessVideoDrivers},
};

const HostDriver* ByName(const char* name) {
    for (const HostBootstrap& entry : kBootstrap) {
        if (name && std::strcmp(entry.driver->name, name) == 0)
            return entry.driver;
    }
    return nullptr;
}

// The host SDL_VIDEODRIVER asks for by naming one of its video drivers.
const HostDriver* AskedForByVideoDriver() {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (!driver)
        return nullptr;
    for (const HostBootstrap& entry : kBootstrap) {
        for (const char* const* n = entry.videoDriverNames; n && *n; ++n) {
            if (std::strcmp(*n, driver) == 0)
                return entry.driver;
        }
    }
    return nullptr;
}

} // namespace

const HostDriver& CurrentHost() {
    auto& s = State();
    if (!s.driver) {
        s.driver = ByName(s.askedFor);
        if (!s.driver)
            s.driver = AskedForByVideoDriver();
        for (const HostBootstrap& entry : kBootstrap) {
            if (!s.driver && !entry.demandOnly)
                s.driver = entry.driver;
        }
    }
    return *s.driver;
}

bool UseHost(const char* name) {
    auto& s = State();
    const HostDriver* driver = ByName(name);
    if (!driver || s.videoReady)
        return false;
    s.askedFor = driver->name;
    s.driver = driver;
    return true;
}

const char* CurrentHostName() {
    return CurrentHost().name;
}

// A software OpenGL driver (llvmpipe) bins each frame's triangles into tens
// of megabytes of small blocks and frees them all when the frame is drawn.
// With glibc's default a freed run that large at the top of the heap is
// handed back to the system, and the next frame faults every page of it in
// again: hundreds of page faults a frame, half as much time again per
// frame. From the first frame on, the heap keeps up to this much free
// memory instead, and blocks below the larger mapping threshold come from
// the heap too. Not before: what start-up frees (the model file's text and
// the loader's intermediate buffers, the compilers' scratch memory) goes back
// to the system as glibc's defaults give it back, and the frames that follow
// never needed it.
void KeepTheHeapForFrames() {
    if (State().heapKeptForFrames)
        return;
    State().heapKeptForFrames = true;
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}

// What start-up freed in the heaps (the model loader's and the device's
// intermediate blocks, which glibc's raised thresholds keep there, and the
// holes between what stays) is resident until it is used again, and the
// first frame's own peak (the driver's shader programs, its vertex and bin
// memory) would come on top of it. Once, before that frame: every free page
// of every heap goes back to the system. Those the frame needs again it
// takes back (a few hundred page faults, once); the rest never were needed.
void DeviceFrameBegins() {
    auto& s = State();
    if (s.startupHeapReleased || s.heapKeptForFrames)
        return;
    s.startupHeapReleased = true;
    malloc_trim(0);
}

// llvmpipe's start allocates and frees a block of about 143 KiB some 270
// times. At glibc's first mapping threshold (128 KiB) each one is a mapping
// of its own, mapped, faulted in and unmapped again. glibc raises the
// threshold to a mapped block's size when that block is freed (its dynamic
// threshold, mallopt(3)): one block of 256 KiB freed before the driver
// loads makes the driver's blocks come from the heap, each reusing the
// last one's memory. With a large model it used to be raised by chance, by
// whichever of the loader's buffers was freed first; those buffers now never
// move it (platform/win32/page_string.h).
namespace {
void LetTheDriversBlocksComeFromTheHeap() {
    void* volatile block = std::malloc(256 * 1024);
    std::free(block);
}
} // namespace

bool EnsureVideo(const char** error) {
    auto& s = State();
    if (s.videoReady)
        return true;
    if (const char* video = CurrentHost().sdlVideoDriver)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, video);
    // The window layer decides when the program ends, not SDL.
    SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (s.videoFailed) {
        if (error)
            *error = s.videoError.c_str();
        return false;
    }
    LetTheDriversBlocksComeFromTheHeap();
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    const HostDriver& host = CurrentHost();
    const char* problem = started ? nullptr : SDL_GetError();
    if (host.VideoProblem)
        problem = host.VideoProblem(problem);
    if (problem) {
        s.videoFailed = true;
        s.videoError = problem;
        if (started)
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        std::fprintf(stderr, "%s\n", s.videoError.c_str());
        if (error)
            *error = s.videoError.c_str();
        return false;
    }
    // The OpenGL library stays loaded for the whole run: otherwise SDL
    // unloads it with the last window and loads it again with the next one
    // (a dialog, a recreated main window), and the driver's own state goes
    // with it each time.
    SDL_GL_LoadLibrary(nullptr);
    s.videoReady = true;
    return true;
}

// [SECTION] Displays
int DisplayCount() {
    return EnsureVideo() ? SDL_GetNumVideoDisplays() : 0;
}
const char* DisplayName(int display) {
    return EnsureVideo() ? SDL_GetDisplayName(display) : nullptr;
}

namespace {
bool ToInfo(const SDL_DisplayMode& m, DisplayModeInfo* out) {
    if (!out)
        return false;
    *out = {m.w, m.h, m.refresh_rate, m.format};
    return true;
}
} // namespace

bool DesktopMode(int display, DisplayModeInfo* mode) {
    SDL_DisplayMode m{};
    return EnsureVideo() && SDL_GetDesktopDisplayMode(display, &m) == 0 && ToInfo(m, mode);
}
int DisplayModeCount(int display) {
    return EnsureVideo() ? SDL_GetNumDisplayModes(display) : 0;
}
bool DisplayMode(int display, int index, DisplayModeInfo* mode) {
    SDL_DisplayMode m{};
    return EnsureVideo() && SDL_GetDisplayMode(display, index, &m) == 0 && ToInfo(m, mode);
}

RECT DesktopRect() {
    SDL_Rect r{0, 0, 1024, 768};
    if (EnsureVideo())
        SDL_GetDisplayUsableBounds(0, &r);
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

RECT MaximizedRect(HWND window) {
    const HostWindow* w = Find(window);
    RECT rect{};
    if (w && CurrentHost().MaximizedRect && CurrentHost().MaximizedRect(*w, &rect))
        return rect;
    return DesktopRect();
}

float ChromeScale() {
    static float scale = 0.0f;
    if (scale > 0.0f)
        return scale;
    if (!EnsureVideo())
        return 1.0f;
    const float dpi = CurrentHost().DisplayDpi ? CurrentHost().DisplayDpi() : 0.0f;
    scale = dpi > 0.0f ? std::clamp(std::round(dpi / 96.0f * 4.0f) / 4.0f, 1.0f, 4.0f) : 1.0f;
    return scale;
}

int MenuBarHeight() {
    return static_cast<int>(std::lround(19.0f * ChromeScale()));
}

// [SECTION] SDL windows, for the hosts' hooks
namespace {

void SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

// What the current context's default framebuffer got from the driver: a
// buffer it does not have counts 0 bits (OpenGL reports its type as none
// and refuses to tell its sizes).
WindowBuffers DefaultFramebufferBuffers() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    auto size = [](GLenum attachment, GLenum what) {
        GLint type = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        GLint bits = 0;
        if (glGetError() == GL_NO_ERROR && type != GL_NONE)
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, what, &bits);
        return glGetError() == GL_NO_ERROR ? static_cast<int>(bits) : 0;
    };
    WindowBuffers b;
    b.red = size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE);
    b.green = size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE);
    b.blue = size(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE);
    b.depth = size(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
    b.stencil = size(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    b.samples = glGetError() == GL_NO_ERROR ? static_cast<int>(samples) : 0;
    return b;
}

} // namespace

void SetHostWindowGlAttributes() {
    SetContextAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A device whose back buffer is the client area draws into the window's
    // own buffers, so they have what an X8R8G8B8 back buffer has. No alpha:
    // a compositing window manager would blend a window with an alpha
    // channel into what lies behind it. The depth buffer is the smallest
    // the default device needs (D16, the catalogue's first depth format)
    // and there is no stencil: a software rasteriser moves every byte of
    // them for every pixel of every frame, and 24/8 is twice 16. A device
    // whose depth/stencil format these buffers do not hold draws into its
    // own (what the window got is recorded: WindowBuffersOf).
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

void SetContextOnlyGlAttributes() {
    SDL_GL_ResetAttributes();
    SetContextAttributes();
}

namespace {

void DropHandedOnContext() {
    auto& s = State();
    if (s.handedOnContext)
        SDL_GL_DeleteContext(s.handedOnContext);
    if (s.handedOnWindow)
        SDL_DestroyWindow(s.handedOnWindow);
    s.handedOnContext = nullptr;
    s.handedOnWindow = nullptr;
}

// The context handed on, made current on the new window with the defaults
// a context gets when it is first made current (the viewport and scissor
// box over the drawable); nullptr when there is none or the window cannot
// use it (another configuration), which is then deleted.
SDL_GLContext TakeHandedOnContext(SDL_Window* sdl) {
    auto& s = State();
    SDL_GLContext gl = nullptr;
    if (s.handedOnContext && SDL_GL_MakeCurrent(sdl, s.handedOnContext) == 0) {
        gl = s.handedOnContext;
        s.handedOnContext = nullptr;
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(sdl, &width, &height);
        glViewport(0, 0, width, height);
        glScissor(0, 0, width, height);
    }
    DropHandedOnContext();
    return gl;
}

} // namespace

void HandOnGlContext(SDL_Window* window, SDL_GLContext context) {
    DropHandedOnContext();
    State().handedOnWindow = window;
    State().handedOnContext = context;
}

bool CreateSdlWindow(HostWindow& w, const HostWindowDesc& desc) {
    w.bordered = desc.bordered;
    w.resizable = desc.resizable;
    SetHostWindowGlAttributes();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (!desc.bordered)
        flags |= SDL_WINDOW_BORDERLESS;
    if (desc.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    int width = 1, height = 1;
    SurfaceSizeOf(w, desc.rect, &width, &height);
    SDL_Window* sdl = SDL_CreateWindow(desc.title ? desc.title : "", desc.rect.left, desc.rect.top,
                                       width, height, flags);
    if (!sdl) {
        // A display without such visuals still gets a window; its device
        // draws into a texture then.
        SetContextOnlyGlAttributes();
        sdl = SDL_CreateWindow(desc.title ? desc.title : "", desc.rect.left, desc.rect.top, width,
                               height, flags);
    }
    if (!sdl) {
        std::fprintf(stderr, "host: cannot create a window: %s\n", SDL_GetError());
        return false;
    }
    SDL_GLContext gl = TakeHandedOnContext(sdl);
    if (!gl)
        gl = SDL_GL_CreateContext(sdl);
    if (!gl) {
        std::fprintf(stderr, "host: no OpenGL 4.1 core context: %s\n", SDL_GetError());
        SDL_DestroyWindow(sdl);
        return false;
    }
    w.sdl = sdl;
    w.gl = gl;
    w.sdlId = SDL_GetWindowID(sdl);
    w.buffers = DefaultFramebufferBuffers();
    return true;
}

void ReleaseSdlWindow(HostWindow& w) {
    SDL_GL_MakeCurrent(w.sdl, w.gl);
    if (w.surfaceTexture)
        glDeleteTextures(1, &w.surfaceTexture);
    if (w.readFramebuffer)
        glDeleteFramebuffers(1, &w.readFramebuffer);
    ReleaseFrameCopy(w);
    SDL_GL_MakeCurrent(w.sdl, nullptr);
    SDL_GL_DeleteContext(w.gl);
    SDL_DestroyWindow(w.sdl);
    w.sdl = nullptr;
    w.gl = nullptr;
}

void SurfaceSizeOf(const HostWindow& w, const RECT& rect, int* width, int* height) {
    int menu = 0;
    win32::HostWindowFacts layer;
    if (CurrentHost().surfaceIsClientArea && win32::HostFactsOf(w.window, &layer))
        menu = layer.menuBarHeight;
    *width = std::max<int>(1, rect.right - rect.left);
    *height = std::max<int>(1, rect.bottom - rect.top - menu);
}

void SetSdlWindowRect(HostWindow& w, const RECT& rect) {
    int width = 1, height = 1;
    SurfaceSizeOf(w, rect, &width, &height);
    int cw = 0, ch = 0, cx = 0, cy = 0;
    SDL_GetWindowSize(w.sdl, &cw, &ch);
    SDL_GetWindowPosition(w.sdl, &cx, &cy);
    if (cw != width || ch != height)
        SDL_SetWindowSize(w.sdl, width, height);
    if (cx != rect.left || cy != rect.top)
        SDL_SetWindowPosition(w.sdl, rect.left, rect.top);
}

void SetSdlWindowStyle(HostWindow& w, bool bordered, bool resizable) {
    w.bordered = bordered;
    w.resizable = resizable;
    const bool wasBorderless = (SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_BORDERLESS) != 0;
    SDL_SetWindowBordered(w.sdl, bordered ? SDL_TRUE : SDL_FALSE);
    // A frame given back is placed by the window manager as a new one is.
    if (wasBorderless && !(SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_BORDERLESS))
        w.awaitingPlacement = true;
    SDL_SetWindowResizable(w.sdl, resizable ? SDL_TRUE : SDL_FALSE);
}

// [SECTION] Windows
bool RealiseWindow(HWND window, const HostWindowDesc& desc) {
    if (!EnsureVideo() || Find(window))
        return false;
    auto w = std::make_unique<HostWindow>();
    w->window = window;
    w->dialog = desc.dialog;
    if (!CurrentHost().RealiseWindow(*w, desc, Find(desc.owner)))
        return false;
    State().windows.emplace(window, std::move(w));
    if (desc.visible)
        SetHostWindowVisible(window, true);
    return true;
}

void DestroyHostWindow(HWND window) {
    auto& windows = State().windows;
    const auto it = windows.find(window);
    if (it == windows.end())
        return;
    CurrentHost().DestroyWindow(*it->second);
    windows.erase(it);
}

bool HasHostWindow(HWND window) {
    return Find(window) != nullptr;
}

void SetHostWindowRect(HWND window, const RECT& rect) {
    HostWindow* w = Find(window);
    if (!w)
        return;
    CurrentHost().SetWindowRect(*w, rect);
    w->repaintFrames = 2;
}

void SetHostWindowStyle(HWND window, bool bordered, bool resizable) {
    if (HostWindow* w = Find(window))
        CurrentHost().SetWindowStyle(*w, bordered, resizable);
}

void SetHostWindowVisible(HWND window, bool visible) {
    if (HostWindow* w = Find(window)) {
        if (visible && !w->everShown && !(SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN))
            w->awaitingPlacement = true;
        w->everShown = w->everShown || visible;
        CurrentHost().SetWindowVisible(*w, visible);
        if (visible)
            w->repaintFrames = 2;
    }
}

void SetHostWindowTitle(HWND window, const char* title) {
    if (HostWindow* w = Find(window))
        SDL_SetWindowTitle(w->sdl, title ? title : "");
}

void SetHostMinimumSize(HWND window, int width, int height) {
    if (HostWindow* w = Find(window))
        SDL_SetWindowMinimumSize(w->sdl, std::max(1, width), std::max(1, height));
}

void SetHostWindowState(HWND window, int showCommand) {
    HostWindow* w = Find(window);
    if (w && CurrentHost().SetWindowState)
        CurrentHost().SetWindowState(*w, showCommand);
}

void SetHostMouseGrab(HWND window, bool grab) {
    if (HostWindow* w = Find(window))
        SDL_SetWindowMouseGrab(w->sdl, grab ? SDL_TRUE : SDL_FALSE);
}

SDL_Window* SdlWindowOf(HWND window) {
    HostWindow* w = Find(window);
    return w ? w->sdl : nullptr;
}

bool WindowBuffersOf(HWND window, WindowBuffers* buffers) {
    const HostWindow* w = Find(window);
    if (!w || !buffers)
        return false;
    *buffers = w->buffers;
    return true;
}

SDL_GLContext GlContextOf(HWND window) {
    HostWindow* w = Find(window);
    return w ? w->gl : nullptr;
}

bool MakeContextCurrent(HWND window) {
    HostWindow* w = Find(window);
    return w && SDL_GL_MakeCurrent(w->sdl, w->gl) == 0;
}

bool IsMinimized(HWND window) {
    win32::HostWindowFacts facts;
    return win32::HostFactsOf(window, &facts) && facts.minimized;
}

bool HasLostDisplay(HWND window) {
    const HostWindow* w = Find(window);
    return w && CurrentHost().LostDisplay(*w);
}

// [SECTION] Fullscreen
POINT DisplayOrigin(HWND window) {
    const HostWindow* w = Find(window);
    POINT origin{0, 0};
    if (!w || !CurrentHost().DisplayOrigin || !CurrentHost().DisplayOrigin(*w, &origin))
        return {0, 0};
    return origin;
}

void SetFullscreen(HWND window, const FullscreenMode* mode) {
    HostWindow* w = Find(window);
    if (w && CurrentHost().SetFullscreen)
        CurrentHost().SetFullscreen(*w, mode);
}

// [SECTION] Cursor
bool ShowsSystemCursor() {
    return CurrentHost().ShowCursor != nullptr;
}

void ShowSystemCursor(bool show) {
    if (State().videoReady && CurrentHost().ShowCursor)
        CurrentHost().ShowCursor(show);
}

void SetSystemCursorImage(const std::uint32_t* pixels, int width, int height, int hotX, int hotY) {
    if (State().videoReady && CurrentHost().SetCursorImage && pixels)
        CurrentHost().SetCursorImage(pixels, width, height, hotX, hotY);
}

void SetDefaultSystemCursor() {
    if (State().videoReady && CurrentHost().SetDefaultCursor)
        CurrentHost().SetDefaultCursor();
}

bool GlobalCursorPosition(POINT* point) {
    return State().videoReady && CurrentHost().GlobalCursorPosition && point &&
           CurrentHost().GlobalCursorPosition(point);
}

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    return CurrentHost().MessageBox(owner, text, caption, type);
}

} // namespace rd::host

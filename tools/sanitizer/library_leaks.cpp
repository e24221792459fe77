// Linked into the capture tool, and into the program in sanitizer builds:
// the leaks that belong to the libraries we stand on (their process-lifetime
// caches), as the test executables know them, and, under a sanitizer, the
// OpenGL libraries pinned from start-up so those leaks stay nameable.
// Without sanitizers this changes nothing: loading the driver (Mesa, LLVM)
// before main would cost every run of the capture tool 40-50 ms, and
// libraries it never uses.

#include <initializer_list>

#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libfreetype.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:swrast_dri.so\n"
           "leak:libglapi.so\n"
           "leak:libSDL2\n"
           "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libxcb\n"
           "leak:libexpat\n"
           "leak:libassimp.so\n";
}

// The leak check's thread tracer must not follow the runtime's guess at a
// dynamic TLS block's header: this toolchain's sanitizer runtime takes a
// block that happens to start 16 bytes into a page for one written by a
// glibc older than 2.25, reads the two words before it as the block's start
// and size, and the tracer dies scanning that range ("Tracer caught signal
// 11") after a test has passed. The driver's threads make such blocks. Not
// intercepting __tls_get_addr leaves the blocks to the heap scan, where the
// pointers to them are.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

// The test executables pin them in every build (RD_PIN_GRAPHICS_LIBRARIES
// from tests/CMakeLists.txt): one test process starts and stops SDL many
// times, and keeps one driver throughout.
#if defined(RD_PIN_GRAPHICS_LIBRARIES)
#elif defined(__SANITIZE_ADDRESS__)
#define RD_PIN_GRAPHICS_LIBRARIES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define RD_PIN_GRAPHICS_LIBRARIES 1
#endif
#endif

#ifdef RD_PIN_GRAPHICS_LIBRARIES
namespace {

bool PinGraphicsLibraries() {
    // SDL and glvnd unload these at SDL_Quit, before the leak check, which
    // then cannot name what they left behind.
    for (const char* library :
         {"libEGL.so.1", "libGLdispatch.so.0", "libGL.so.1", "libOpenGL.so.0", "libGLX.so.0",
          "libEGL_mesa.so.0", "libGLX_mesa.so.0", "libgbm.so.1", "libdrm.so.2",
          "libwayland-client.so.0", "libX11.so.6", "libxcb.so.1",
          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    }
    return true;
}

const bool pinned = PinGraphicsLibraries();

} // namespace
#endif

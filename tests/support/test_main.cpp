// The main() of every test executable: tests run headless whatever the
// caller's environment, and the sanitizer builds know which leaks belong to
// the libraries we stand on (their process-lifetime caches), not to us.
#include <cstdlib>

#include <dlfcn.h>

#include <gtest/gtest.h>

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
           // Assimp's X parser keeps the partial scene of a file that fails
           // to parse (the failure leaves its constructor, so its destructor
           // never runs): broken models are tested on purpose.
           "leak:libassimp.so\n";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

int main(int argc, char** argv) {
    // An explicit choice (for example x11 under Xvfb) is kept.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // SDL and glvnd load the OpenGL libraries at run time and unload them at
    // SDL_Quit; the leak report then cannot name a library that is gone, and
    // no suppression matches it. Pinned here, they stay loaded and named.
    for (const char* library :
         {"libEGL.so.1", "libGLdispatch.so.0", "libGL.so.1", "libOpenGL.so.0", "libGLX.so.0",
          "libEGL_mesa.so.0", "libGLX_mesa.so.0", "libgbm.so.1", "libdrm.so.2",
          "libwayland-client.so.0", "libX11.so.6", "libxcb.so.1",
          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

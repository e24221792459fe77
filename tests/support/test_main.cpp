// The main() of every test executable: tests run headless whatever the
// caller's environment, and the sanitizer builds know which leaks belong to
// the libraries we stand on (their process-lifetime caches), not to us.
#include <dlfcn.h>

#include <cstdlib>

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
    // Mesa unloads its driver when the last display closes; the driver's
    // leftovers would then be reported from an unknown module, out of reach
    // of the suppressions above. Kept loaded, they are named and suppressed.
    // (Debian's path; elsewhere the call finds nothing and changes nothing.)
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

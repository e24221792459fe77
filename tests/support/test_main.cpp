// The main() of every test executable: tests run headless whatever the
// caller's environment. The sanitizer builds' knowledge of the libraries' own
// leaks comes with tools/sanitizer/library_leaks.cpp, linked in beside this.
#include <cstdlib>

#include <gtest/gtest.h>

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

int main(int argc, char** argv) {
    // An explicit choice (for example x11 under Xvfb) is kept.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

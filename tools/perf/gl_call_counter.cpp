// Counts the OpenGL calls a program makes, for the benchmark's GL calls per
// frame. Linked into the counting builds of roughdiffuse-capture and
// plain_gl_reference (tools/perf/CMakeLists.txt), never into the programs
// themselves.
//
// libepoxy calls every entry point through a global function pointer
// (epoxy_glEnable for glEnable), which at first points at a resolver. Before
// main() this file points each listed one at a counting function that calls
// the driver's entry point, looked up with eglGetProcAddress (through libepoxy) (Mesa gives every
// core and extension function that way, context or not). So the count covers
// every call made through libepoxy to the entry points in
// gl_entry_points.inc; a name missing there is a name that is never called.
// At exit the total goes to standard error as "gl-calls N" and, with
// RD_GL_CALLS_BY_NAME=1 in the environment, one "gl-calls NAME N" line per
// entry point called. With RD_GL_CALLS_TRACE=1 every call's name goes to
// standard error as it is made ("gl NAME"), to read a frame's calls in order.
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace {

std::atomic<unsigned long long> g_calls{0};

enum EntryPoint {
#define X(name) k_##name,
#include "gl_entry_points.inc"
#undef X
    kEntryPoints
};
const char* const kNames[] = {
#define X(name) #name,
#include "gl_entry_points.inc"
#undef X
};
std::atomic<unsigned long long> g_byName[kEntryPoints];
bool g_trace = false;

template <auto Slot, int Index, typename Fn = std::remove_pointer_t<decltype(Slot)>> struct Counted;

template <auto Slot, int Index, typename R, typename... A>
struct Counted<Slot, Index, R (*)(A...)> {
    static inline R (*original)(A...) = nullptr;
    static R Call(A... a) {
        g_calls.fetch_add(1, std::memory_order_relaxed);
        g_byName[Index].fetch_add(1, std::memory_order_relaxed);
        if (g_trace)
            std::fprintf(stderr, "gl %s\n", kNames[Index]);
        return original(a...);
    }
    static bool Install(const char* name) {
        using Fn = R (*)(A...);
        original = reinterpret_cast<Fn>(eglGetProcAddress(name));
        if (!original)
            return false;
        *Slot = &Call;
        return true;
    }
};

void Report() {
    std::fprintf(stderr, "gl-calls %llu\n", g_calls.load());
    const char* byName = std::getenv("RD_GL_CALLS_BY_NAME");
    if (byName && byName[0] == '1')
        for (int i = 0; i < kEntryPoints; ++i)
            if (g_byName[i].load())
                std::fprintf(stderr, "gl-calls %s %llu\n", kNames[i], g_byName[i].load());
}

[[maybe_unused]] const bool g_installed = [] {
    const char* trace = std::getenv("RD_GL_CALLS_TRACE");
    g_trace = trace && trace[0] == '1';
    int missing = 0;
#define X(name)                                                                                    \
    if (!Counted<&epoxy_##name, k_##name>::Install(#name))                                         \
        ++missing;
#include "gl_entry_points.inc"
#undef X
    if (missing)
        std::fprintf(stderr, "gl-call counter: %d entry points not found\n", missing);
    std::atexit(Report);
    return true;
}();

} // namespace

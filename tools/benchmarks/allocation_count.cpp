// The counting replacements of the global operator new and delete.
#include "allocation_count.h"

#include <cstdlib>
#include <new>

namespace {

std::size_t g_allocations = 0;
bool g_trace = false;

void* Allocate(std::size_t size) {
    ++g_allocations;
    if (g_trace)
        AllocationSeen(size);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

namespace rd::bench {

std::size_t AllocationCount() {
    return g_allocations;
}

void TraceAllocations(bool on) {
    g_trace = on;
}

} // namespace rd::bench

extern "C" __attribute__((noinline)) void AllocationSeen(std::size_t size) {
    asm volatile("" ::"r"(size));
}

// The replacements pair malloc with free themselves; GCC's optimiser cannot
// see that once they are inlined and warns of a mismatch that is not there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

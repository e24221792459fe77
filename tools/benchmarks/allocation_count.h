// Heap allocations counted for the benchmarks: the executable that links
// allocation_count.cpp has operator new replaced by one that counts, so a
// benchmark reads the count before and after its loop ("allocs" per
// iteration; a steady frame should make none).
#pragma once

#include <cstddef>

namespace rd::bench {

// Every operator new and new[] so far in this process.
std::size_t AllocationCount();

// While on, every allocation also passes through AllocationSeen(size), so
// `break AllocationSeen` in gdb shows who allocates.
void TraceAllocations(bool on);

} // namespace rd::bench

extern "C" void AllocationSeen(std::size_t size);

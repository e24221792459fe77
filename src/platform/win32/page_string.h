// Storage of its own for a large buffer that lives only a short while (a
// model file's bytes, its text prepared for the importer, its binary form).
//
// glibc serves a block of 128 KiB or more from a mapping of its own, and
// when such a block is freed it raises its mapping threshold to the block's
// size (and its trimming threshold to twice that) for the whole process:
// from then on every block below that size comes from the heaps, and what
// is freed there stays resident. One freed 2 MB file buffer would keep the
// loader's and the driver's later blocks resident through the program's
// peak. A PageString's large storage is mapped and unmapped here instead:
// its pages go back to the system when it is released, and glibc's
// thresholds never see it. Small storage (below kPageStringFloor) comes
// from operator new as a std::string's does.
//
// Under a sanitizer (sanitized.h) all storage comes from operator new, so
// that the sanitizer still sees a read past a buffer's end.
#pragma once

#include <cstddef>
#include <new>
#include <string>

namespace rd::win32 {

// The smallest storage taken from mappings of its own.
constexpr std::size_t kPageStringFloor = std::size_t{64} << 10;

// Whether storage of that many bytes is mapped (false for every size under a
// sanitizer).
bool PageStorageIsMapped(std::size_t bytes);

// Storage of bytes bytes (the caller keeps the size for the release);
// throws std::bad_alloc when there is none.
void* AllocatePageStorage(std::size_t bytes);
void ReleasePageStorage(void* storage, std::size_t bytes) noexcept;

template <class T> struct PageAllocator {
    using value_type = T;

    PageAllocator() noexcept = default;
    template <class U> PageAllocator(const PageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocatePageStorage(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { ReleasePageStorage(p, n * sizeof(T)); }

    template <class U> bool operator==(const PageAllocator<U>&) const noexcept { return true; }
};

using PageString = std::basic_string<char, std::char_traits<char>, PageAllocator<char>>;

} // namespace rd::win32

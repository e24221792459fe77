// Mapped storage for large short-lived buffers (see page_string.h).
#include "platform/win32/page_string.h"
#include "platform/win32/sanitized.h"

#include <sys/mman.h>

namespace rd::win32 {
namespace {

#ifdef RD_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

} // namespace

bool PageStorageIsMapped(std::size_t bytes) {
    return !kSanitized && bytes >= kPageStringFloor;
}

void* AllocatePageStorage(std::size_t bytes) {
    // The size alone decides, so no flag is kept in the block: unsanitized, 65536 bytes are mapped
    // and 65535 come from operator new.
    if (!PageStorageIsMapped(bytes))
        return ::operator new(bytes);
    void* storage =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, not null.
    if (storage == MAP_FAILED)
        throw std::bad_alloc();
    return storage;
}

void ReleasePageStorage(void* storage, std::size_t bytes) noexcept {
    if (!storage)
        return;
    // Must repeat the allocation's choice, so bytes has to be the size allocated; another could
    // send a mapping to operator delete.
    if (!PageStorageIsMapped(bytes)) {
        ::operator delete(storage);
        return;
    }
    munmap(storage, bytes);
}

} // namespace rd::win32

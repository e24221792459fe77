// RD_SANITIZED is defined when a sanitizer (address, memory or thread)
// instruments the build. Each replaces glibc's allocator and reserves
// terabytes of shadow address space, so code that leans on either (the
// heap's own counts, an address-space limit, storage mapped past the
// sanitizer's sight) asks here first.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) ||                         \
    __has_feature(thread_sanitizer)
#define RD_SANITIZED 1
#endif
#endif

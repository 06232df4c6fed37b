// SPDX-License-Identifier: MIT

#include "alloc_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(STAMPEL_COUNT_ALLOCATIONS)

extern "C" {
// These are glibc's own allocator entry points. Forwarding to them keeps the replacements below
// from calling themselves.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {
// Relaxed ordering is enough, since the count orders no other memory.
std::atomic<long> allocations{0};

inline void count() { allocations.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

// Defining malloc and its kin in the program replaces the C library's versions for every caller in
// the process. Each call counts once, whether it fails or not.
extern "C" void* malloc(size_t size) {
    count();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t n, size_t size) {
    count();
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t size) {
    count();
    return __libc_realloc(p, size);
}
extern "C" void* memalign(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
    count();
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : ENOMEM;
}
extern "C" void* aligned_alloc(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}

long heap_allocations() { return allocations.load(); }

#else

// -1 tells a test that nothing is counted in this build.
long heap_allocations() { return -1; }

#endif

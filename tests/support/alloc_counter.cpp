// Plain builds replace the global operator new; under AddressSanitizer its allocator keeps
// operator new for itself (drivers bind to it directly), so its allocation hook counts instead.
#include "support/alloc_counter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VELKO_COUNT_WITH_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELKO_COUNT_WITH_HOOK 1
#endif
#endif

namespace {

// Per thread: driver threads may allocate while a test counts its own frame.
thread_local std::size_t allocations = 0;

}  // namespace

std::size_t alloc_counter::count() { return allocations; }

#ifdef VELKO_COUNT_WITH_HOOK

// The sanitizer runtime's hook, declared here: its header is not installed for every compiler.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAlloc)(const volatile void*,
                                                                         std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace {

void onAlloc(const volatile void*, std::size_t) { ++allocations; }
void onFree(const volatile void*) {}

const int installed = __sanitizer_install_malloc_and_free_hooks(onAlloc, onFree);

}  // namespace

#else

namespace {

void* allocate(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#endif

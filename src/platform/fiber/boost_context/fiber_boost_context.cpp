// The fiber backend over Boost.Context's bare context switch, with sanitizer switch hooks.
#include <sys/mman.h>
#include <unistd.h>

#include <boost/context/detail/fcontext.hpp>
#include <exception>
#include <new>

#include "platform/fiber/fiber.h"

#if defined(VELKO_SANITIZE)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define VELKO_FIBER_ASAN 1
#endif
#if defined(VELKO_SANITIZE_THREAD)
#include <sanitizer/tsan_interface.h>
#define VELKO_FIBER_TSAN 1
#endif

namespace bc = boost::context::detail;

namespace fiber {

namespace {

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t roundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

// Before a switch: which stack we are going to. The save slot lives on the stack we leave.
void beginSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
                 [[maybe_unused]] std::size_t size) {
#if defined(VELKO_FIBER_ASAN)
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

// After a switch, on the stack we arrived on; reports the stack we came from.
void endSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** fromBottom,
               [[maybe_unused]] std::size_t* fromSize) {
#if defined(VELKO_FIBER_ASAN)
    __sanitizer_finish_switch_fiber(fakeStack, fromBottom, fromSize);
#endif
}

}  // namespace

struct Fiber::Trampoline {
    [[noreturn]] static void start(bc::transfer_t from) {
        auto* self = static_cast<Fiber*>(from.data);
        self->resumer = from.fctx;
        self->arrived();
        self->entry(*self, self->arg);
        // the entry loops forever; there is no context to return to
        std::terminate();
    }
};

Fiber::Fiber(std::size_t stackSize, Entry entryFn, void* entryArg) : entry(entryFn), arg(entryArg) {
    const std::size_t page = pageSize();
    usableSize = roundUp(stackSize < kMinStackSize ? kMinStackSize : stackSize, page);
    mappingSize = usableSize + page;
    void* memory = mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    mapping = static_cast<unsigned char*>(memory);
    // the lowest page catches an overflow instead of corrupting the neighbour
    mprotect(mapping, page, PROT_NONE);
#if defined(VELKO_FIBER_TSAN)
    tsanFiber = __tsan_create_fiber(0);
#endif
    makeContext();
}

Fiber::~Fiber() {
#if defined(VELKO_FIBER_TSAN)
    __tsan_destroy_fiber(tsanFiber);
#endif
#if defined(VELKO_FIBER_ASAN)
    // a dropped body leaves its frames' poison behind; clear it before the pages go back
    __asan_unpoison_memory_region(mapping + pageSize(), usableSize);
#endif
    munmap(mapping, mappingSize);
}

void Fiber::makeContext() {
#if defined(VELKO_FIBER_ASAN)
    __asan_unpoison_memory_region(mapping + pageSize(), usableSize);
#endif
    context = bc::make_fcontext(mapping + mappingSize, usableSize, &Trampoline::start);
    resumer = nullptr;
}

void Fiber::reset() { makeContext(); }

void Fiber::resume() {
    running = true;
    void* fakeStack = nullptr;
    beginSwitch(&fakeStack, mapping + pageSize(), usableSize);
#if defined(VELKO_FIBER_TSAN)
    tsanResumer = __tsan_get_current_fiber();
    __tsan_switch_to_fiber(tsanFiber, 0);
#endif
    bc::transfer_t back = bc::jump_fcontext(context, this);
    endSwitch(fakeStack, nullptr, nullptr);
    context = back.fctx;
    running = false;
}

void Fiber::suspend() {
    void* fakeStack = nullptr;
    beginSwitch(&fakeStack, resumerStack, resumerStackSize);
#if defined(VELKO_FIBER_TSAN)
    __tsan_switch_to_fiber(tsanResumer, 0);
#endif
    bc::transfer_t next = bc::jump_fcontext(resumer, nullptr);
    endSwitch(fakeStack, &resumerStack, &resumerStackSize);
    resumer = next.fctx;
}

void Fiber::arrived() { endSwitch(nullptr, &resumerStack, &resumerStackSize); }

}  // namespace fiber

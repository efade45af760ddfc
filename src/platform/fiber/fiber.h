// One execution context on its own stack, switched to and from by hand (no scheduler).
#pragma once

#include <cstddef>

namespace fiber {

// + resume() runs the body on the calling thread until it calls suspend(); any thread may resume,
//   never two at once, and a body may resume other fibers from inside its own.
// + reset() and the destructor drop a suspended body without unwinding it: its locals are not
//   destroyed, so a body that may be dropped keeps no owning locals.
// - The entry never returns; a body that has nothing left to do suspends forever.
class Fiber {
public:
    using Entry = void (*)(Fiber& self, void* arg);

    // The real reservation; a smaller request is raised to it (bodies call formatting and
    // loading code, which need real stacks).
    static constexpr std::size_t kMinStackSize = 256 * 1024;

    Fiber(std::size_t stackSize, Entry entry, void* arg);
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Switches into the fiber; returns when it suspends.
    void resume();
    // Called by the body: back to whoever resumed it last.
    void suspend();
    // Drops whatever the body was doing; the next resume enters the entry afresh, on the same
    // stack.
    void reset();

    std::size_t stackSize() const { return usableSize; }
    bool isRunning() const { return running; }

private:
    struct Trampoline;
    friend struct Trampoline;
    void makeContext();
    void arrived();

    Entry entry;
    void* arg;
    unsigned char* mapping = nullptr;  // guard page, then the stack
    std::size_t mappingSize = 0;
    std::size_t usableSize = 0;
    void* context = nullptr;  // the suspended fiber
    void* resumer = nullptr;  // the context that resumed it last
    bool running = false;
    // sanitizer bookkeeping: the resumer's stack and the fiber handle of thread sanitizer
    const void* resumerStack = nullptr;
    std::size_t resumerStackSize = 0;
#ifdef VELKO_SANITIZE_THREAD
    void* tsanFiber = nullptr;
    void* tsanResumer = nullptr;
#endif
};

}  // namespace fiber

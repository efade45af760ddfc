/*
 * One fiber serves successive bodies: its loop runs the current task, marks it done and suspends.
 * resume switches into that loop, yield switches out of it, and an exception travels back through
 * failure.
 */
#include "core/coroutine.h"

#include <cassert>
#include <cstddef>
#include <utility>

#include "platform/fiber/fiber.h"

void Corocont::yield() { coroutine->yield(); }

void Corocont::wait(int n) {
    for (int i = 0; i < n; ++i) {
        coroutine->yield();
    }
}

Coroutine::Coroutine(int size) : handle(std::make_unique<Corocont>(*this)), stackSize(size) {
    restart();
    // restart clears done, but without a task resume has to return at once.
    done = true;
}

// A suspended body is dropped with its stack, unwound never.
Coroutine::~Coroutine() = default;

void Coroutine::restart() {
    if (fiber) {
        fiber->reset();
    } else {
        const std::size_t asked = stackSize > 0 ? static_cast<std::size_t>(stackSize) : 0;
        fiber = std::make_unique<fiber::Fiber>(asked, &Coroutine::fiberLoop, this);
    }
    done = false;
}

void Coroutine::setTask(Task newTask) {
    // The first task needs no restart, since the constructor's fiber has not been entered yet.
    if (task) {
        restart();
    }
    task = std::move(newTask);
    done = false;
}

void Coroutine::resume() {
    if (done) {
        return;
    }
    assert(!fiber->isRunning() && "a body resumed its own coroutine");
    fiber->resume();
    if (failure) {
        // exchange empties failure before the throw, so a later resume cannot raise the same error
        // again.
        std::rethrow_exception(std::exchange(failure, nullptr));
    }
}

void Coroutine::yield() { fiber->suspend(); }

void Coroutine::fiberLoop(fiber::Fiber& self, void* arg) {
    auto* co = static_cast<Coroutine*>(arg);
    for (;;) {
        if (!co->done && co->task) {
            try {
                co->task(*co->handle);
            } catch (...) {
                // a body's error belongs to whoever resumed it, not to this stack
                co->failure = std::current_exception();
            }
        }
        co->done = true;
        self.suspend();
    }
}

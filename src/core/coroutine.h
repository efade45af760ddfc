// Multi-frame behaviour written as straight-line code: a body that runs one step per resume.
#pragma once

#include <exception>
#include <functional>
#include <memory>

namespace fiber {
class Fiber;
}

class Coroutine;

// The handle a body receives; it gives control back to whoever resumed the body.
class Corocont {
public:
    explicit Corocont(Coroutine& owner) : coroutine(&owner) {}

    // Back to the owner; the body goes on at the next resume.
    void yield();
    // n yields in a row: the body goes on n resumes later (0 goes on at once).
    void wait(int n);

private:
    Coroutine* coroutine;
};

// Owns one body and its fiber. The owner resumes it once per frame while it is not done; there is
// no scheduler. Any thread may resume it, never two at once; a body that moves between threads
// keeps no thread-local address across a yield. A body must not set a task on, mark done or
// resume its own coroutine.
class Coroutine {
public:
    using Task = std::function<int(Corocont&)>;

    // The size a body asks for; the real reservation is at least fiber::Fiber::kMinStackSize.
    explicit Coroutine(int stackSize);
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    // Runs nothing; the body starts from its top at the next resume. A body that was set before
    // is dropped where it stood.
    void setTask(Task newTask);
    // Runs the body up to its next yield or its end. A body that is done is never entered. An
    // exception that leaves the body ends it and is rethrown here, to the resumer.
    void resume();
    // Cancels the body: it stays suspended and never goes on.
    void markDone() { done = true; }
    bool isDone() const { return done; }

private:
    friend class Corocont;
    static void fiberLoop(fiber::Fiber& self, void* arg);
    void restart();
    void yield();

    std::unique_ptr<Corocont> handle;
    Task task;
    bool done = true;
    int stackSize;
    std::unique_ptr<fiber::Fiber> fiber;
    std::exception_ptr failure;
};

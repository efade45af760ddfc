#include "app/worker_thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

WorkerThread::WorkerThread() : thread([this] { loop(); }) {}

WorkerThread::~WorkerThread() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    // the worker looks at the stop flag only between jobs, so this waits for a running one
    thread.join();
}

bool WorkerThread::setPriority(int priority) {
    std::unique_lock lock(mutex);
    idleChanged.wait(lock, [this] { return threadId != 0; });
    // a thread's nice value is its own on Linux; lower nice is more urgent
    return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), -priority) == 0;
}

bool WorkerThread::post(Job newJob) {
    if (!newJob) {
        return false;
    }
    {
        std::lock_guard lock(mutex);
        if (!idle) {
            return false;
        }
        idle = false;
        job = std::move(newJob);
    }
    wake.notify_one();
    return true;
}

bool WorkerThread::isIdle() const {
    std::lock_guard lock(mutex);
    return idle;
}

void WorkerThread::waitIdle() {
    std::unique_lock lock(mutex);
    idleChanged.wait(lock, [this] { return idle; });
}

std::exception_ptr WorkerThread::takeFailure() {
    std::lock_guard lock(mutex);
    return std::exchange(failure, nullptr);
}

void WorkerThread::loop() {
    std::unique_lock lock(mutex);
    threadId = static_cast<int>(gettid());
    idleChanged.notify_all();
    for (;;) {
        wake.wait(lock, [this] { return stopping || job; });
        if (!job) {
            return;
        }
        Job current = std::move(job);
        job = nullptr;
        lock.unlock();
        std::exception_ptr thrown;
        try {
            current();
        } catch (...) {
            // carried to the main thread, which rethrows it to its handler
            thrown = std::current_exception();
        }
        // what the job captured goes before idle: the main thread may free it once idle
        current = nullptr;
        lock.lock();
        failure = thrown;
        idle = true;
        idleChanged.notify_all();
    }
}

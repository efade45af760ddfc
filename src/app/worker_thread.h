// The one worker thread: builds scenes and stages while the main thread animates the wipe.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// Runs one posted job at a time. The hand-over is one lock: a post right after the worker went
// idle always wakes it, and idle is published only after every effect of the job (and its error,
// if it threw) is visible to the thread that sees it.
class WorkerThread {
public:
    using Job = std::function<void()>;

    static constexpr int kPriorityNormal = 0;
    static constexpr int kPriorityAboveNormal = 1;

    WorkerThread();
    // Waits for a running job to end, then stops the thread.
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Higher is more urgent. Raising it needs rights an ordinary user lacks on Linux; false then,
    // and the worker runs at the normal priority.
    bool setPriority(int priority);
    // False when the job is empty or a job is still running; otherwise hands it over.
    bool post(Job newJob);
    bool isIdle() const;
    // Blocks until no job runs (shut-down, before freeing what a job may use).
    void waitIdle();
    // What the last job threw, once; null when it returned normally.
    std::exception_ptr takeFailure();

private:
    void loop();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idleChanged;
    Job job;
    bool idle = true;
    bool stopping = false;
    int threadId = 0;
    std::exception_ptr failure;
    std::thread thread;
};

// The frame loop's clock for tests: time moves only when read (stepPerRead) or slept, every
// sleep is kept, and other threads may watch the count of sleeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "app/frame_clock.h"

class FakeClock : public FrameClock {
public:
    int64_t microClock() override { return now += stepPerRead.load(); }
    void sleepMs(int ms) override {
        now += static_cast<int64_t>(ms) * 1000;
        {
            std::lock_guard lock(mutex);
            sleeps.push_back(ms);
        }
        const int n = ++slept;
        if (onSleep) {
            onSleep(n);
        }
    }

    std::atomic<int64_t> now{1'000'000};
    std::atomic<int64_t> stepPerRead{0};
    // Every sleep in ms; read it on the thread that sleeps, or once the sleeping is over.
    std::vector<int> sleeps;
    std::atomic<int> slept{0};
    // Called on the sleeping thread with the count so far.
    std::function<void(int sleep)> onSleep;

private:
    std::mutex mutex;
};

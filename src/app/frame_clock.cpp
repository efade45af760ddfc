/*
 * Backs the frame loop with monotonic microseconds and thread sleeps, which may overrun the time
 * asked.
 */
#include "app/frame_clock.h"

#include <chrono>
#include <thread>

int64_t SteadyFrameClock::microClock() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyFrameClock::sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

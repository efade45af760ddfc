// The frame loop's clock: microseconds from a monotonic source, and whole-millisecond sleeps.
#pragma once

#include <cstdint>

class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual int64_t microClock() = 0;
    virtual void sleepMs(int ms) = 0;
};

// steady_clock: monotonic, and its count never overflows in microseconds.
class SteadyFrameClock : public FrameClock {
public:
    int64_t microClock() override;
    void sleepMs(int ms) override;
};

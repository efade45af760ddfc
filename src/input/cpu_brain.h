// The computer opponent as its player input sees it: one button byte per frame. The brain
// itself (CpuBrain, with its steering modules) lives with the play field it looks at.
#pragma once

#include <cstdint>

class ICpuBrain {
public:
    virtual ~ICpuBrain() = default;

    // Looks at the field; runs once a frame before inputBits.
    virtual void evaluate() = 0;
    // This frame's buttons, bit i = button i; an inactive brain gives 0.
    virtual uint8_t inputBits() = 0;
    virtual void setActive(bool on) = 0;
};

// A button's two-frame history and the button numbering of the input byte.
#pragma once

#include <cstdint>

// bit 1 = down this frame, bit 0 = down last frame
enum class InputState : uint8_t {
    Up = 0,
    Released = 1,
    Pressed = 2,
    Held = 3,
};

// Bit i of an input byte is button i; append only, replay files carry these bits.
enum Button : int {
    kButtonUp = 0,
    kButtonDown = 1,
    kButtonLeft = 2,
    kButtonRight = 3,
    kButtonShot = 4,
    kButtonBomb = 5,
    kButtonMate = 6,
    kButtonSlow = 7,
};

constexpr int kButtonCount = 8;

// One read of a joypad: the X and Y axes in the range set for them and the first 32 buttons.
#pragma once

#include <cstdint>

struct JoypadState {
    static constexpr int kButtons = 32;

    int32_t x = 0;
    int32_t y = 0;
    uint8_t buttons[kButtons] = {};  // non-zero = down
};

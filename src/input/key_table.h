// Raw key states of every device slot, filled once a frame by the input poll.
#pragma once

#include <cstdint>

struct KeyTable {
    static constexpr int kSlots = 9;  // 0 the keyboard, 1..8 the joypads
    static constexpr int kCodes = 256;
    // Joypad rows: 0 up, 1 down, 2 left, 3 right, 4 + n button n; the rest stays 0.
    static constexpr int kJoypadEntries = 36;

    uint8_t rows[kSlots][kCodes] = {};

    // A slot outside the table is a device that never reports a key.
    bool down(int slot, int code) const {
        if (slot < 0 || slot >= kSlots || code < 0 || code >= kCodes) return false;
        return rows[slot][code] != 0;
    }
};

// The per-frame state hash of the field simulation: FNV-1a over 64 bits, fed word by word in
// a fixed order, so that two runs agree exactly when their states do.
#pragma once

#include <cstdint>

#include "core/fixed.h"

class StateHash {
public:
    static constexpr uint64_t kOffset = 0xcbf29ce484222325ull;
    static constexpr uint64_t kPrime = 0x100000001b3ull;

    void add(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            value_ ^= (v >> (8 * i)) & 0xFFu;
            value_ *= kPrime;
        }
    }
    void add(int32_t v) { add(static_cast<uint32_t>(v)); }
    void add(Fixed v) { add(v.raw); }
    void add(bool v) { add(static_cast<uint32_t>(v ? 1 : 0)); }
    void add(uint64_t v) {
        add(static_cast<uint32_t>(v));
        add(static_cast<uint32_t>(v >> 32));
    }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = kOffset;
};

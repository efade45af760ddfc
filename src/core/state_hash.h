// A digest of the simulation's state, one a frame, so that two runs (or a run and a recorded
// list) can be compared frame by frame. Whoever holds play state folds it in: the application
// object, the current scene and, through the scene, its play fields and backgrounds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/fixed.h"

// 64-bit FNV-1a over little-endian words: the same state gives the same value on every build.
class StateHash {
public:
    static constexpr uint64_t kOffset = 14695981039346656037ull;
    static constexpr uint64_t kPrime = 1099511628211ull;

    constexpr void addByte(uint8_t b) { value_ = (value_ ^ b) * kPrime; }
    constexpr void add32(uint32_t v) {
        for (int i = 0; i < 4; ++i) addByte(static_cast<uint8_t>(v >> (8 * i)));
    }
    constexpr void addInt(int32_t v) { add32(static_cast<uint32_t>(v)); }
    constexpr void addBool(bool v) { addByte(v ? 1 : 0); }
    void addBytes(const void* data, size_t size);

    // The play fields' words: four bytes each, a flag included, and 64 bits as two words.
    constexpr void add(uint32_t v) { add32(v); }
    constexpr void add(int32_t v) { add32(static_cast<uint32_t>(v)); }
    constexpr void add(Fixed v) { add32(static_cast<uint32_t>(v.raw)); }
    constexpr void add(bool v) { add32(v ? 1u : 0u); }
    constexpr void add(uint64_t v) {
        add32(static_cast<uint32_t>(v));
        add32(static_cast<uint32_t>(v >> 32));
    }

    constexpr uint64_t value() const { return value_; }

private:
    uint64_t value_ = kOffset;
};

// What a piece of play state offers the per-frame digest.
class StateHashSource {
public:
    virtual ~StateHashSource();
    // Folds everything that decides later frames into hash; nothing that only draws.
    virtual void hashState(StateHash& hash) const = 0;
};

// A digest of the simulation's state, one a frame, so that two runs (or a run and a recorded
// list) can be compared frame by frame. Whoever holds play state folds it in: the application
// object, the current scene and, through the scene, its play fields and backgrounds.
#pragma once

#include <cstddef>
#include <cstdint>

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

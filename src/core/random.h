// Minimal-standard generator (Park, Miller, Stockmeyer): multiplier 48271, modulus 2^31 - 1.
// Each owner keeps its own and seeds it; never draw twice in one expression.
#pragma once

#include <cstdint>

#include "core/fixed.h"

class Random {
public:
    static constexpr int64_t kModulus = 2147483647;
    static constexpr int64_t kMultiplier = 48271;

    constexpr int advance() {
        state = static_cast<int32_t>((kMultiplier * state) % kModulus);
        return state;
    }
    constexpr void seed(int s) { state = static_cast<int32_t>(s % kModulus); }
    constexpr int current() const { return state; }

    // Uniform over raw steps in [0, |n|); below(0) draws and gives 0.
    constexpr Fixed below(Fixed n) { return Fixed::fromRaw(fxm::mod(advance(), n.raw)); }

    // lo + draw % (hi - lo), in that order; an empty range draws and gives lo.
    constexpr Fixed range(Fixed lo, Fixed hi) {
        const Fixed span = hi - lo;
        const Fixed draw = Fixed::fromRaw(fxm::mod(advance(), span.raw));
        return lo + draw;
    }

private:
    int32_t state = 1;
};

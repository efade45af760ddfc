// Fixed: the game's one simulation number, signed 22.10 in a 32-bit integer (1.0 is raw 1024).
// Every operation's rounding is part of the replay contract; see fixed_math.h for the raw rules.
#pragma once

#include <cstdint>

#include "core/fixed_math.h"

// A plain value around raw. The compound operators do the arithmetic through fxm, and the binary
// ones take their left operand by value and reuse them, so each rounding rule sits in one place.
struct Fixed {
    int32_t raw = 0;

    static constexpr Fixed fromRaw(int32_t r) { return Fixed{r}; }
    // Whole numbers from -2097152 to 2097151 fit; beyond that the shift wraps.
    static constexpr Fixed fromInt(int i) { return Fixed{fxm::fromInt(i)}; }
    static constexpr Fixed fromByte(uint8_t b) { return Fixed{fxm::fromInt(b & 0xFF)}; }
    // Drops what is below 1/1024, toward zero: -0.3 becomes raw -307.
    static Fixed fromDouble(double d) { return Fixed{fxm::fromDouble(d)}; }

    // Rounds rather than truncates, with halves going up: 1.5 gives 2, but -1.5 gives -1.
    constexpr int toInt() const { return fxm::toInt(raw); }
    float toFloat() const { return static_cast<float>(raw) / 1024.0f; }
    double toDouble() const { return raw / 1024.0; }

    constexpr Fixed& operator+=(Fixed o) {
        raw = fxm::add(raw, o.raw);
        return *this;
    }
    constexpr Fixed& operator-=(Fixed o) {
        raw = fxm::sub(raw, o.raw);
        return *this;
    }
    // Floors, while division truncates: raw -1 times 0.5 stays raw -1, but raw -1 divided by 2.0
    // gives 0.
    constexpr Fixed& operator*=(Fixed o) {
        raw = fxm::mul(raw, o.raw);
        return *this;
    }
    // A whole factor needs no shift back, so nothing is rounded; only wrapping can change the
    // result.
    constexpr Fixed& operator*=(int i) {
        raw = fxm::mulInt(raw, i);
        return *this;
    }
    constexpr Fixed& operator/=(Fixed o) {
        raw = fxm::div(raw, o.raw);
        return *this;
    }
    constexpr Fixed& operator/=(int i) {
        raw = fxm::divInt(raw, i);
        return *this;
    }
    // The result takes the sign of the left side: -1.5 % 1.0 is -0.5.
    constexpr Fixed& operator%=(Fixed o) {
        raw = fxm::mod(raw, o.raw);
        return *this;
    }

    constexpr Fixed operator-() const { return Fixed{fxm::neg(raw)}; }

    friend constexpr Fixed operator+(Fixed a, Fixed b) { return a += b; }
    friend constexpr Fixed operator-(Fixed a, Fixed b) { return a -= b; }
    friend constexpr Fixed operator*(Fixed a, Fixed b) { return a *= b; }
    friend constexpr Fixed operator/(Fixed a, Fixed b) { return a /= b; }
    friend constexpr Fixed operator%(Fixed a, Fixed b) { return a %= b; }
    friend constexpr Fixed operator+(Fixed a, int i) { return a += fromInt(i); }
    friend constexpr Fixed operator-(Fixed a, int i) { return a -= fromInt(i); }
    friend constexpr Fixed operator*(Fixed a, int i) { return a *= i; }
    friend constexpr Fixed operator/(Fixed a, int i) { return a /= i; }
    friend Fixed operator-(Fixed a, double d) { return a -= fromDouble(d); }

    friend constexpr bool operator==(Fixed a, Fixed b) { return a.raw == b.raw; }
    friend constexpr auto operator<=>(Fixed a, Fixed b) { return a.raw <=> b.raw; }
    // The integer is scaled up instead of rounding a, so the fraction counts: 2.5 is not equal to
    // 2 but greater.
    friend constexpr bool operator==(Fixed a, int i) { return a.raw == fxm::fromInt(i); }
    friend constexpr auto operator<=>(Fixed a, int i) { return a.raw <=> fxm::fromInt(i); }
};

static_assert(sizeof(Fixed) == 4);

// The lowest raw value has no positive counterpart and stays negative.
constexpr Fixed fixedAbs(Fixed x) { return Fixed::fromRaw(x.raw < 0 ? fxm::neg(x.raw) : x.raw); }

// Nearest whole number, halves away from zero.
constexpr Fixed fixedRound(Fixed x) {
    constexpr uint32_t kWholeMask = ~static_cast<uint32_t>(fxm::kOne - 1);
    if (x.raw >= 0) {
        return Fixed::fromRaw(
            static_cast<int32_t>(static_cast<uint32_t>(fxm::add(x.raw, 512)) & kWholeMask));
    }
    // Negative values are rounded as their magnitude and negated again: -1.5 becomes 1536 + 512 =
    // 2048, then -2.0, where toInt would give -1.
    const int32_t m =
        static_cast<int32_t>(static_cast<uint32_t>(fxm::add(fxm::neg(x.raw), 512)) & kWholeMask);
    return Fixed::fromRaw(fxm::neg(m));
}

// Through single precision, as the game has always computed it; negative gives raw INT_MIN.
Fixed fixedSqrt(Fixed x);

// x times its floored integer part: the natives' cheap square.
constexpr Fixed fixedSqInt(Fixed x) {
    // The shift floors: 2.5 gives 2.5 * 2 = 5.0, and -2.5 gives -2.5 * -3 = 7.5.
    return Fixed::fromRaw(fxm::mulInt(x.raw, x.raw >> fxm::kFracBits));
}

namespace fixed_literals {
constexpr Fixed operator""_fx(unsigned long long i) { return Fixed::fromInt(static_cast<int>(i)); }
}  // namespace fixed_literals

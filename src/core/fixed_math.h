// Raw 32-bit arithmetic shared by Fixed, the script machine and the compiler's constant folding.
// Everything wraps in two's complement; the cases C++ leaves undefined have fixed results:
// division or remainder by zero gives 0, INT_MIN / -1 gives INT_MIN, INT_MIN % -1 gives 0.
#pragma once

#include <cmath>
#include <cstdint>

namespace fxm {

inline constexpr int kFracBits = 10;
inline constexpr int32_t kOne = 1 << kFracBits;  // 22.10: 1.0 is 1024
inline constexpr int32_t kMin = INT32_MIN;

constexpr int32_t wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}
constexpr int32_t add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
constexpr int32_t shl(int32_t a, int n) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) << n);
}

// Integer forms (raw × int, raw / int).
constexpr int32_t mulInt(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t divInt(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return neg(a);  // INT_MIN / -1 stays INT_MIN
    return a / b;
}
constexpr int32_t mod(int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;  // sign of the dividend
}

// 22.10 forms: 64-bit intermediates, product floored by the shift, quotient truncated.
constexpr int32_t mul(int32_t a, int32_t b) {
    return wrap((static_cast<int64_t>(a) * b) >> kFracBits);
}
constexpr int32_t div(int32_t a, int32_t b) {
    if (b == 0) return 0;
    return wrap((static_cast<int64_t>(a) * kOne) / b);  // a quotient beyond 32 bits wraps
}

constexpr int32_t fromInt(int32_t i) { return shl(i, kFracBits); }

// (raw + 512) >> 10: halves go toward +infinity.
constexpr int32_t toInt(int32_t raw) { return add(raw, kOne / 2) >> kFracBits; }

// Truncation toward zero; NaN or a value outside 32 bits gives INT_MIN, as the x86
// conversion instruction the game's numbers were first computed with.
inline int32_t truncDouble(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return kMin;
    return static_cast<int32_t>(d);
}
inline int32_t fromDouble(double d) { return truncDouble(d * 1024.0); }

}  // namespace fxm

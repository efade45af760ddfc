#include "core/trig.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each entry in double precision in exactly this order of operations; the tables are pinned by a
// test, since replays depend on every value.
struct TrigTables {
    std::array<Fixed, trig::kSinEntries> sine{};
    std::array<Fixed, trig::kAtanEntries> atan{};

    TrigTables() {
        for (int i = 0; i < trig::kSinEntries; ++i) {
            const double angle = i * kPi / 180.0 * 360.0 / trig::kSinEntries;
            sine[static_cast<size_t>(i)] =
                Fixed::fromRaw(fxm::truncDouble(std::sin(angle) * 1024.0));
        }
        for (int i = 0; i < trig::kAtanEntries; ++i) {
            const double deg = std::atan2(static_cast<double>(i), 1024.0) * 180.0 / kPi;
            atan[static_cast<size_t>(i)] = Fixed::fromRaw(fxm::truncDouble(deg * 1024.0));
        }
    }
};

const TrigTables& tables() {
    static const TrigTables t;
    return t;
}

// Touch the tables during static initialisation so no frame pays for the first look-up.
[[maybe_unused]] const TrigTables& initTrigTables = tables();

Fixed sinAt(int32_t index) {
    int32_t i = index % trig::kSinEntries;
    if (i < 0) i += trig::kSinEntries;
    return tables().sine[static_cast<size_t>(i)];
}

}  // namespace

const std::array<Fixed, trig::kSinEntries>& sinTable() { return tables().sine; }
const std::array<Fixed, trig::kAtanEntries>& atanTable() { return tables().atan; }

Fixed normalizeAngle(Fixed a) {
    Fixed r = a % Fixed::fromInt(360);
    if (r.raw < 0) r += Fixed::fromInt(360);
    return r;
}

Fixed fixedSin(Fixed a) { return sinAt(a.raw >> 6); }

Fixed fixedCos(Fixed a) { return fixedSin(a + 90); }

Fixed angleOf(Fixed dy, Fixed dx) {
    if (dx.raw == 0) return Fixed::fromInt(dy.raw < 0 ? 270 : 90);
    if (dy.raw == 0) return Fixed::fromInt(dx.raw < 0 ? 180 : 0);

    // Magnitudes in 64 bits so that raw INT_MIN cannot push the index out of the table.
    const int64_t x = dx.raw < 0 ? -static_cast<int64_t>(dx.raw) : dx.raw;
    const int64_t y = dy.raw < 0 ? -static_cast<int64_t>(dy.raw) : dy.raw;
    const bool flat = x >= y;
    const int64_t q = flat ? (y * fxm::kOne) / x : (x * fxm::kOne) / y;
    const Fixed t = atanTable()[static_cast<size_t>(q)];

    const Fixed f90 = Fixed::fromInt(90), f180 = Fixed::fromInt(180);
    const Fixed f270 = Fixed::fromInt(270), f360 = Fixed::fromInt(360);
    if (dx.raw > 0 && dy.raw > 0) return flat ? t : f90 - t;
    if (dx.raw < 0 && dy.raw > 0) return flat ? f180 - t : f90 + t;
    if (dx.raw < 0) return flat ? f180 + t : f270 - t;
    return flat ? f360 - t : f270 + t;
}

Fixed mirrorAngle(bool mirrored, Fixed a) {
    return mirrored ? normalizeAngle(Fixed::fromInt(180) - a) : a;
}

float toRadian(float degrees) {
    return static_cast<float>(static_cast<double>(degrees) * static_cast<double>(3.1415927f) /
                              180.0);
}

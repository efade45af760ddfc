// Angles are Fixed degrees in screen orientation: 0 along +x, 90 along +y (down), so they grow
// clockwise. Sine and cosine are look-ups in 1/16-degree steps; side 1 mirrors about x = 320.
#pragma once

#include <array>

#include "core/fixed.h"

namespace trig {
inline constexpr int kSinEntries = 5760;   // one per 1/16 degree
inline constexpr int kAtanEntries = 1025;  // atan(i / 1024) in degrees
}  // namespace trig

// Filled once during static initialisation and read-only afterwards.
const std::array<Fixed, trig::kSinEntries>& sinTable();
const std::array<Fixed, trig::kAtanEntries>& atanTable();

// [0, 360)
Fixed normalizeAngle(Fixed a);
// A negative angle wraps its table index into range.
Fixed fixedSin(Fixed a);
Fixed fixedCos(Fixed a);
// Direction of (dx, dy) in [0, 360]; dy first, as every caller passes it. (0, 0) gives 90.
Fixed angleOf(Fixed dy, Fixed dx);

Fixed mirrorAngle(bool mirrored, Fixed a);
constexpr Fixed mirrorSign(bool mirrored, Fixed v) { return mirrored ? -v : v; }
constexpr Fixed mirrorX(bool mirrored, Fixed x) { return mirrored ? Fixed::fromInt(640) - x : x; }

float toRadian(float degrees);

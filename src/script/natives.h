// The host natives scripts call by number: script name, argument count and index 0..55.
// The compiler takes its built-ins from here, the machine checks CALLN's argument count
// against it, and the play field's bullets dispatch the same index. Indices are stored in
// images: append only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Rindel {

// X(Enum, scriptName, index, argument count)
#define RINDEL_NATIVES(X)                    \
    X(Vanish, vanish, 0, 0)                  \
    X(SetType, setType, 1, 1)                \
    X(GetType, getType, 2, 0)                \
    X(SetChildType, setChildType, 3, 1)      \
    X(MoveTo, moveTo, 4, 3)                  \
    X(MoveBy, moveBy, 5, 3)                  \
    X(GlideTo, glideTo, 6, 3)                \
    X(GlideBy, glideBy, 7, 3)                \
    X(TurnTo, turnTo, 8, 2)                  \
    X(TurnBy, turnBy, 9, 2)                  \
    X(AccelTo, accelTo, 10, 2)               \
    X(AccelBy, accelBy, 11, 2)               \
    X(Shoot, shoot, 12, 3)                   \
    X(AttachEffect, attachEffect, 13, 5)     \
    X(ReleaseChild, releaseChild, 14, 0)     \
    X(PlaySound, playSound, 15, 1)           \
    X(SetChildParam, setChildParam, 16, 2)   \
    X(GetChildParam, getChildParam, 17, 1)   \
    X(AddChildParam, addChildParam, 18, 2)   \
    X(SetAlpha, setAlpha, 19, 1)             \
    X(GetAlpha, getAlpha, 20, 0)             \
    X(Zero, zero, 21, 0)                     \
    X(GetX, getX, 22, 0)                     \
    X(GetY, getY, 23, 0)                     \
    X(TargetX, targetX, 24, 0)               \
    X(TargetY, targetY, 25, 0)               \
    X(GetWidth, getWidth, 26, 0)             \
    X(GetHeight, getHeight, 27, 0)           \
    X(SetSize, setSize, 28, 2)               \
    X(GetSpin, getSpin, 29, 0)               \
    X(SetSpin, setSpin, 30, 1)               \
    X(AngleToTarget, angleToTarget, 31, 0)   \
    X(AngleTo, angleTo, 32, 2)               \
    X(IsTargetWithin, isTargetWithin, 33, 1) \
    X(IsObjectWithin, isObjectWithin, 34, 2) \
    X(IsAlive, isAlive, 35, 0)               \
    X(IsOnScreen, isOnScreen, 36, 0)         \
    X(EdgeDistance, edgeDistance, 37, 0)     \
    X(GetSide, getSide, 38, 0)               \
    X(SetShared, setShared, 39, 2)           \
    X(GetShared, getShared, 40, 1)           \
    X(GetAngle, getAngle, 41, 0)             \
    X(GetSpeed, getSpeed, 42, 0)             \
    X(GetVx, getVx, 43, 0)                   \
    X(GetVy, getVy, 44, 0)                   \
    X(SetVx, setVx, 45, 1)                   \
    X(SetVy, setVy, 46, 1)                   \
    X(Rand, rand, 47, 1)                     \
    X(RandRange, randRange, 48, 2)           \
    X(Round, round, 49, 1)                   \
    X(Abs, abs, 50, 1)                       \
    X(Sin, sin, 51, 1)                       \
    X(Cos, cos, 52, 1)                       \
    X(Atan2, atan2, 53, 2)                   \
    X(Sqrt, sqrt, 54, 1)                     \
    X(SetLife, setLife, 55, 1)

// isObjectWithin takes (object, radius); compiler and host both read the order from here.

enum class Native : int16_t {
#define RINDEL_NATIVE_ENUM(e, name, index, argc) e = index,
    RINDEL_NATIVES(RINDEL_NATIVE_ENUM)
#undef RINDEL_NATIVE_ENUM
};

inline constexpr int kNativeCount = 56;

struct NativeInfo {
    Native native;
    std::string_view name;  // the script name
    int argCount;
};

inline constexpr std::array<NativeInfo, kNativeCount> kNativeTable = {{
#define RINDEL_NATIVE_INFO(e, name, index, argc) {Native::e, #name, argc},
    RINDEL_NATIVES(RINDEL_NATIVE_INFO)
#undef RINDEL_NATIVE_INFO
}};

// Argument count of native k, or -1 when k is not a native number.
constexpr int nativeArgCount(int k) {
    return (k >= 0 && k < kNativeCount) ? kNativeTable[static_cast<size_t>(k)].argCount : -1;
}

// Index of the native with this script name, or -1.
constexpr int findNative(std::string_view name) {
    for (int i = 0; i < kNativeCount; ++i) {
        if (kNativeTable[static_cast<size_t>(i)].name == name) return i;
    }
    return -1;
}

namespace detail {
constexpr bool nativeTableInOrder() {
    for (int i = 0; i < kNativeCount; ++i) {
        if (static_cast<int>(kNativeTable[static_cast<size_t>(i)].native) != i) return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::nativeTableInOrder(), "native numbers must match their table rows");

}  // namespace Rindel

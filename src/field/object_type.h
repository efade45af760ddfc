// One row of "bullet.dat": the look and class of every object on a play field. The table is read
// byte for byte into 512 of these, so the layout below is the file's.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/fixed.h"
#include "core/geometry.h"

struct ObjectTypeRecord {
    static constexpr int kSize = 60;

    UvRect uv;      // first animation frame, already in texture coordinates
    int32_t width;  // sprite size in pixels when the type is set
    int32_t height;
    int32_t rotationMode;  // 0 axis-aligned, 1 faces by heading and spins, 2 turned to heading
    Fixed hitFactor;       // hit radius = width x factor; 0: no hit box
    Fixed elongation;      // 0 round; else stretched across the heading by height x this
    int32_t hitPoints;     // sign: target (>= 0) or bullet (< 0); magnitude: hit points
    int32_t layer;         // sprite batch layer; negative draws additively
    int32_t score;
    int32_t animFrames;    // 0 none, -1 spin, -5 idle step, n > 0 frames
    int32_t animInterval;  // frames per animation frame, or degrees per frame of spin
    int32_t sound;         // effect number 1..69
};

inline constexpr int kObjectTypeCount = 512;
inline constexpr int kObjectTypeTableBytes = kObjectTypeCount * ObjectTypeRecord::kSize;

static_assert(sizeof(ObjectTypeRecord) == ObjectTypeRecord::kSize);
static_assert(std::is_trivially_copyable_v<ObjectTypeRecord>);
static_assert(std::is_standard_layout_v<ObjectTypeRecord>);
static_assert(std::endian::native == std::endian::little, "the file is little-endian");
static_assert(offsetof(ObjectTypeRecord, uv) == 0);
static_assert(offsetof(ObjectTypeRecord, width) == 16);
static_assert(offsetof(ObjectTypeRecord, height) == 20);
static_assert(offsetof(ObjectTypeRecord, rotationMode) == 24);
static_assert(offsetof(ObjectTypeRecord, hitFactor) == 28);
static_assert(offsetof(ObjectTypeRecord, elongation) == 32);
static_assert(offsetof(ObjectTypeRecord, hitPoints) == 36);
static_assert(offsetof(ObjectTypeRecord, layer) == 40);
static_assert(offsetof(ObjectTypeRecord, score) == 44);
static_assert(offsetof(ObjectTypeRecord, animFrames) == 48);
static_assert(offsetof(ObjectTypeRecord, animInterval) == 52);
static_assert(offsetof(ObjectTypeRecord, sound) == 56);

// The test rows with a few effect rows added, and two fields built with the game's effect
// pools and circles around them.
#pragma once

#include <memory>

#include "core/play_record.h"
#include "field/efc_kinds.h"
#include "field/efc_pool.h"
#include "field/magic_circle.h"
#include "field_support.h"
#include "gfx/sprite_batch.h"

namespace field_test {

enum EffectRow : int {
    kLaserRow = 300,       // elongation 1, 2 hit points a frame, sound 7
    kHarmlessLaser = 301,  // elongation 0
    kSnakeRow = 302,       // elongation 1, hit factor 1, sound 8
    kSnakeNoBox = 303,     // hit factor 0
    kBurstRow = 304,       // sound 9
};

inline const std::array<ObjectTypeRecord, kObjectTypeCount>& effectRows() {
    static const std::array<ObjectTypeRecord, kObjectTypeCount> table = [] {
        std::array<ObjectTypeRecord, kObjectTypeCount> t = rows();
        t[kLaserRow] = row(64, 16, 0.5, 2, -2);
        t[kLaserRow].elongation = Fixed::fromInt(1);
        t[kLaserRow].sound = 7;
        t[kHarmlessLaser] = t[kLaserRow];
        t[kHarmlessLaser].elongation = Fixed{};
        t[kSnakeRow] = row(64, 16, 1.0, 0, 3);
        t[kSnakeRow].uv = UvRect(0.25f, 0.0f, 0.75f, 0.5f);
        t[kSnakeRow].elongation = Fixed::fromInt(1);
        t[kSnakeRow].sound = 8;
        t[kSnakeNoBox] = t[kSnakeRow];
        t[kSnakeNoBox].hitFactor = Fixed{};
        t[kBurstRow] = row(64, 64, 0.0, 0, -1);
        t[kBurstRow].sound = 9;
        return t;
    }();
    return table;
}

constexpr Fixed fx(int i) { return Fixed::fromInt(i); }

// Side 0 a player at (64, 240), side 1 the scripted opponent; sounds recorded.
class TwoFields : public ::testing::Test {
protected:
    void SetUp() override {
        FieldServices s;
        s.objectTypes = effectRows().data();
        s.record = &record_;
        s.sounds = &sounds_;
        record_.stage = 1;
        batch_ = std::make_unique<SpriteBatch>(65500, 98250);
        f0_ = std::make_unique<PlayField>(0, batch_.get(), nullptr, nullptr, s, parts_);
        f1_ = std::make_unique<PlayField>(1, batch_.get(), f0_.get(), nullptr, s, parts_);
        f0_->start(1, 0);
        f1_->start(0, 1);
    }
    EfcPool& pool(int kind, int side = 0) {
        return *static_cast<EfcPool*>((side == 0 ? f0_ : f1_)->pool(kind));
    }
    PlayField& field(int side) { return side == 0 ? *f0_ : *f1_; }
    Bullet* target(int side, Fixed x, Fixed y) {
        return field(side).spawnBullet(x, y, kTarget, Fixed{}, Fixed{});
    }

    PlayRecord record_;
    fieldsim::RecordingSounds sounds_;
    fieldsim::StandInParts parts_{3};
    std::unique_ptr<SpriteBatch> batch_;
    std::unique_ptr<PlayField> f0_, f1_;
};

}  // namespace field_test

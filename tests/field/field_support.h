// Shared pieces of the field tests: a small object-type table, scripts compiled from source at
// test time, and a two-field simulator around them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "compiler/compile_helper.h"
#include "field/object_type.h"
#include "field/sim/field_sim.h"

namespace field_test {

// Rows the tests use; every other row is empty.
enum Row : int {
    kDot = 1,         // round bullet 8 x 8, hit radius 4, damage 1
    kTarget = 2,      // target 16 x 16, hit radius 8, 10 hit points, score 100
    kNeedle = 3,      // elongated bullet 8 x 16, hit radius 4, elongation 1
    kBig = 4,         // round bullet 32 x 32, hit radius 16, damage 3
    kSpinner = 5,     // spins 6 degrees a frame
    kAnimated = 6,    // 4 frames of 5
    kTargetNoHp = 7,  // target with 0 hit points
    kBoss = 8,        // the opponent's row in a spell phase: hit radius 8, score 1000
    kNoBox = 9,       // bullet without a hit box
    kFacing = 10,     // faces left or right by its heading
    kShot = 190,      // shots of characters 0..5: damage 7
    kPlayerRow = 210,
    kExplosion = 280,
    kBurst = 281,
    kItem = 340,
    kParticle = 370,
};

inline ObjectTypeRecord row(int w, int h, double hitFactor, int hitPoints, int layer = 1) {
    ObjectTypeRecord r{};
    r.uv = UvRect(0.0f, 0.0f, static_cast<float>(w) / 1024.0f, static_cast<float>(h) / 1024.0f);
    r.width = w;
    r.height = h;
    r.hitFactor = Fixed::fromDouble(hitFactor);
    r.hitPoints = hitPoints;
    r.layer = layer;
    return r;
}

inline const std::array<ObjectTypeRecord, kObjectTypeCount>& rows() {
    static const std::array<ObjectTypeRecord, kObjectTypeCount> table = [] {
        std::array<ObjectTypeRecord, kObjectTypeCount> t{};
        t[0].layer = 6;
        t[kDot] = row(8, 8, 0.5, -1);
        t[kDot].sound = 1;
        t[kTarget] = row(16, 16, 0.5, 10, 7);
        t[kTarget].score = 100;
        t[kNeedle] = row(8, 16, 0.5, -1);
        t[kNeedle].rotationMode = 2;
        t[kNeedle].elongation = Fixed::fromInt(1);
        t[kBig] = row(32, 32, 0.5, -3, 2);
        t[kSpinner] = row(16, 16, 0.5, -1);
        t[kSpinner].rotationMode = 1;
        t[kSpinner].animFrames = -1;
        t[kSpinner].animInterval = 6;
        t[kAnimated] = row(16, 16, 0.5, -1);
        t[kAnimated].animFrames = 4;
        t[kAnimated].animInterval = 5;
        t[kTargetNoHp] = row(16, 16, 0.5, 0, 7);
        t[kBoss] = row(32, 32, 0.25, 0, 6);
        t[kBoss].score = 1000;
        t[kNoBox] = row(8, 8, 0.0, -1);
        t[kFacing] = row(16, 8, 0.5, -1);
        t[kFacing].rotationMode = 1;
        for (int c = 0; c < 6; ++c) {
            t[static_cast<size_t>(kShot + c)] = row(8, 16, 0.5, -7, 5);
            t[static_cast<size_t>(kShot + c)].rotationMode = 2;
            t[static_cast<size_t>(kPlayerRow + c)] = row(32, 32, 0.125, 0, 6);
            t[static_cast<size_t>(kPlayerRow + 8 + c)] = row(32, 32, 0.125, 0, 6);
        }
        t[kExplosion] = row(64, 64, 0.0, 0, -1);
        t[kBurst] = row(64, 64, 0.0, 0, -1);
        for (int i = 0; i < 4; ++i) {
            t[static_cast<size_t>(kItem + i)] = row(12, 12, 0.0, 0, 4);
            t[static_cast<size_t>(kItem + i)].score = 10 + i;
        }
        t[kParticle] = row(12, 12, 0.0, 0, -1);
        return t;
    }();
    return table;
}

// Compiles a script from source; an error fails the test and gives an empty image.
inline std::vector<uint8_t> compile(const std::string& source) {
    compiler_test::Result r = compiler_test::compileSource(source);
    if (r.size <= 0) {
        ADD_FAILURE() << "compile failed: " << r.message;
        return {};
    }
    return r.image;
}

// Script image names the fields ask for with the default setup.
inline const char* kPlayerImage0 = "player00_01.rdl";  // side 0, character 0, stage 1
inline const char* kPlayerImage1 = "player01_01.rdl";  // side 1 in versus, character 1
inline const char* kOpponentImage = "st01n.rdl";       // side 1 in story, normal

// A two-field simulator with the test rows; images by name.
inline std::unique_ptr<fieldsim::FieldSim> makeSim(
    fieldsim::SimSetup setup, const std::vector<std::pair<std::string, std::string>>& sources) {
    setup.rows = rows().data();
    fieldsim::MemoryFiles files;
    for (const auto& [name, src] : sources) files.set(name, compile(src));
    auto sim = std::make_unique<fieldsim::FieldSim>(setup, std::move(files));
    sim->start();
    return sim;
}

}  // namespace field_test

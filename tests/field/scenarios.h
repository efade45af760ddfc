// Busy scripted games for the determinism and allocation tests: a story stage with an
// ordinary phase and a spell phase, and a versus round, each with a fixed input pattern.
#pragma once

#include <cstdint>
#include <string>

#include "field_support.h"

namespace field_test {

inline const char* kStoryOpponent = R"(
bullet Dot<1> {
    func Action(a, s) { shoot(a, s, this); }
}
bullet Curver<3> {
    func Action(a) {
        shoot(a, 2, this);
        turnBy(60, 90);
        accelTo(30, 4);
    }
}
bullet Spinner<5> {
    func Action(a) {
        shoot(a, 3, this);
        setSpin(8);
        wait 40;
        turnTo(20, angleToTarget());
        wait 20;
    }
}
bullet Moth<2> {
    func Action(x) {
        var t;
        moveTo(0, x, -20);
        glideTo(60, x, 120);
        wait 60;
        for (t = 0; t < 12; t++) {
            new Dot(angleToTarget() + randRange(-10, 10), 3);
            wait 15;
        }
        moveBy(60, 0, -200);
        wait 60;
    }
    func Final() { playSound(5); }
}
bullet Phase00 {
    func Action() {
        var k;
        setType(0);
        moveTo(0, 320, -40);
        for (k = 0; k < 6; k++) {
            new Moth(100 + k * 70);
            wait 30;
        }
        wait 200;
    }
}
bullet Phase00_00 {
    func Action() {
        var i;
        var k = 0;
        setType(8);
        moveTo(40, 160, 240);
        wait 40;
        while (1) {
            for (i = 0; i < 24; i++) {
                new Dot(i * 15 + k * 7, 2 + sin(k * 20));
            }
            for (i = 0; i < 6; i++) {
                new Curver(i * 60 + rand(60));
                new Spinner(i * 60 + 30);
            }
            if (getY() < 200) { glideTo(30, 160, 300); } else { glideTo(30, 160, 160); }
            setShared(1, getShared(1) + 1);
            k++;
            wait 12;
        }
    }
}
)";

inline const char* kVersusImage = R"(
bullet Dot<1> {
    func Action(a, s) { shoot(a, s, this); }
}
bullet Needle<3> {
    func Action(a) { shoot(a, 5, this); accelBy(20, 3); }
}
bullet Moth<2> {
    func Action(y) {
        var t;
        moveTo(0, 500, y);
        glideBy(40, -120, 0);
        wait 40;
        for (t = 0; t < 8; t++) {
            new Dot(angleToTarget(), 2 + rand(2));
            wait 20;
        }
        glideBy(40, 200, 0);
        wait 40;
        vanish();
    }
}
bullet VS_Stage {
    func Action() {
        var k = 0;
        var i;
        moveTo(0, 480, 240);
        while (1) {
            new Moth(80 + rand(320));
            for (i = 0; i < 10; i++) { new Needle(i * 36 + k); }
            k += 11;
            wait 25;
        }
    }
}
)";

// Both sides' buttons of frame f: shoot most of the time, sweep up and down, now and then
// slow or still.
inline uint8_t scenarioInput(int side, int f) {
    const int phase = (f + side * 37) % 160;
    uint8_t b = (f % 50) < 44 ? fieldsim::kShot : 0;
    if (phase < 60) b |= fieldsim::kUp;
    if (phase >= 80 && phase < 140) b |= fieldsim::kDown;
    if (f % 200 < 20) b |= fieldsim::kRight;
    if (f % 200 >= 100 && f % 200 < 110) b |= fieldsim::kLeft;
    if ((f / 300) % 2 == 1) b |= fieldsim::kSlow;
    return b;
}

inline std::unique_ptr<fieldsim::FieldSim> storyScenario() {
    fieldsim::SimSetup setup;
    setup.phases = {"Phase00", "Phase00_00*", "Phase00_01*"};
    setup.startLives = 7;
    return makeSim(setup, {{kOpponentImage, kStoryOpponent}});
}

// The versus image with the player's own attacks: a charge shot that fans out needles and
// companion attacks that ring the player with dots; both use their level.
inline const char* kPlayerAttacks = R"(
bullet Fan<3> {
    func Action(a) { shoot(a, 6, this); }
}
bullet ChargeShot {
    func Action(l) {
        var i;
        for (i = 0; i < l * 4; i++) { new Fan(i * 10 - l * 20); }
    }
}
bullet Material00 { func Action(l) { var i; for (i = 0; i < 12 + l; i++) { new Dot(i * 30, 4); } } }
bullet Material01 { func Action(l) { var i; for (i = 0; i < 8 + l; i++) { new Fan(i * 45); } } }
bullet Material02 { func Action(l) { var i; for (i = 0; i < 6 + l; i++) { new Dot(i * 60, 3); } } }
bullet Material03 { func Action(l) { var i; for (i = 0; i < 4 + l; i++) { new Fan(i * 90); } } }
)";

// The scenario's buttons with the companions in play: side 0 taps BOMB while SHOT is up (a
// charge of SHOT holds the companion back), side 1 holds it for a while now and then; MATE
// turns the queue.
inline uint8_t companionInput(int side, int f) {
    uint8_t b = scenarioInput(side, f);
    if (side == 0 && f % 250 == 46) b |= fieldsim::kBomb;
    if (side == 1 && (f + 61) % 240 >= 100 && (f + 61) % 240 < 180) b |= fieldsim::kBomb;
    if (f % 97 == 5) b |= fieldsim::kMate;
    return b;
}

inline std::unique_ptr<fieldsim::FieldSim> versusScenario() {
    fieldsim::SimSetup setup;
    setup.mode = 1;
    setup.startLives = 7;
    return makeSim(setup, {{kPlayerImage0, kVersusImage}, {kPlayerImage1, kVersusImage}});
}

// Versus with four companions a side and the player's own attacks in the images.
inline std::unique_ptr<fieldsim::FieldSim> companionScenario() {
    fieldsim::SimSetup setup;
    setup.mode = 1;
    setup.startLives = 7;
    for (auto& m : setup.startMates) {
        for (int j = 0; j < 4; ++j) m[j] = j;
    }
    const std::string image = std::string(kVersusImage) + kPlayerAttacks;
    return makeSim(setup, {{kPlayerImage0, image}, {kPlayerImage1, image}});
}

}  // namespace field_test

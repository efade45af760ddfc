// A two-field game with the real players for the player, companion and panel tests: a player
// image whose charge shot and companion entries write what they were given into the shared
// registers, and helpers to read what a sprite text shows.
#pragma once

#include <string>
#include <vector>

#include "field/efc.h"
#include "field/player.h"
#include "field/status_panel.h"
#include "field_support.h"
#include "gfx/sprite_batch.h"
#include "platform/render/recording/recording_device.h"

namespace field_test {

// Register 0: the charge shot's level; 1: companion attacks started; 2: the last one's level;
// 3: the last one's type.
inline const char* kPlayerProbe = R"(
bullet ChargeShot { func Action(l) { setShared(0, l); } }
bullet Material00 { func Action(l) { setShared(1, getShared(1) + 1); setShared(2, l); setShared(3, 0); } }
bullet Material01 { func Action(l) { setShared(1, getShared(1) + 1); setShared(2, l); setShared(3, 1); } }
bullet Material02 { func Action(l) { setShared(1, getShared(1) + 1); setShared(2, l); setShared(3, 2); } }
bullet Material03 { func Action(l) { setShared(1, getShared(1) + 1); setShared(2, l); setShared(3, 3); } }
)";

inline const char* kBossProbe = R"(
bullet Phase00 { func Action() { setType(8); moveTo(0, 320, 100); wait 100000; } }
)";

struct Game {
    // mode 0 story (side 1 the scripted opponent), 1 versus.
    explicit Game(int mode, int difficulty = 1, std::initializer_list<int> mates0 = {},
                  int lives = 3) {
        fieldsim::SimSetup setup;
        setup.mode = mode;
        setup.difficulty = difficulty;
        setup.startLives = lives;
        int j = 0;
        for (int t : mates0) setup.startMates[0][j++] = t;
        sim = makeSim(setup, {{kPlayerImage0, kPlayerProbe},
                              {kPlayerImage1, kPlayerProbe},
                              {"st01e.rdl", kBossProbe},
                              {"st01n.rdl", kBossProbe},
                              {"st01h.rdl", kBossProbe},
                              {"st01x.rdl", kBossProbe}});
        // One quiet frame: the charge task's first step after a start only yields, so a
        // button is first seen by it on the second frame.
        step();
    }
    void step(uint8_t b0 = 0, uint8_t b1 = 0) { sim->step(b0, b1); }
    Player& player(int side = 0) { return sim->player(side); }
    StatusPanel& panel(int side = 0) { return sim->panel(side); }
    PlayField& field(int side = 0) { return sim->field(side); }
    int reg(int i, int side = 0) { return field(side).sharedReg(i).toInt(); }
    int sounds(int index) const {
        int n = 0;
        for (const auto& e : sim->sounds().events()) n += e.sound == index;
        return n;
    }

    std::unique_ptr<fieldsim::FieldSim> sim;
};

// The effect the object carries: its row and parameters, or -1 without one.
struct Child {
    int row = -1;
    int p0 = 0, p1 = 0, p2 = 0;
    friend bool operator==(const Child&, const Child&) = default;
};
inline Child childOf(const Bullet& b) {
    const Efc* e = b.child();
    if (e == nullptr) return {};
    return {b.field()->objectTypeIndex(e->link()), e->param(0).toInt(), e->param(1).toInt(),
            e->param(2).toInt()};
}

// The indices of the batch's blended pass, as a draw would hand them to the device.
inline std::vector<uint16_t> drawnIndices(SpriteBatch& batch) {
    RecordingDevice device;
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    batch.draw(device);
    const auto draws = device.callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp);
    return draws.empty() ? std::vector<uint16_t>{} : draws.front()->indices;
}

// Where the sprite's six indices stand in the list, -1 when they are not there.
inline int findSprite(const std::vector<uint16_t>& list, const Sprite& s) {
    for (size_t i = 0; i + 6 <= list.size(); i += 6) {
        if (std::equal(list.begin() + static_cast<long>(i), list.begin() + static_cast<long>(i) + 6,
                       s.indices())) {
            return static_cast<int>(i / 6);
        }
    }
    return -1;
}

// The characters a sprite text shows, read back from its glyphs' texture coordinates.
inline std::string textOf(const SpriteText& t, const Rect& firstCell, bool digitsOnly) {
    std::string s;
    for (int i = 0; i < t.glyphCount(); ++i) {
        const QuadVertex* v = t.glyph(i)->vertex(0);
        char found = '?';
        for (int c = ' '; c < 127; ++c) {
            UvRect uv;
            if (c == ' ') {
                uv = UvRect::fromPixels(512, 0, 0, 0, 0);
            } else {
                const int k = c - (digitsOnly ? '0' : ' ');
                if (k < 0) continue;
                uv =
                    UvRect::fromRect(512, firstCell.offset(makePoint(k % 32 * firstCell.width(),
                                                                     k / 32 * firstCell.height())));
            }
            if (uv.left == v->u && uv.top == v->v) {
                found = static_cast<char>(c);
                break;
            }
        }
        s += found;
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace field_test

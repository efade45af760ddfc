// The application as menus and the name entry see it: both players on the keyboard with their
// own keys, and a log of the sounds and hint lines they asked for.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "input/input_system.h"
#include "platform/input/scripted/scripted_input_backend.h"
#include "platform/render/recording/recording_device.h"
#include "scenes/scene_host.h"
#include "support/fake_scene_host.h"

namespace scenetest {

// Scan codes of each player's UP, DOWN, LEFT, RIGHT, SHOT, BOMB, MATE, SLOW.
inline constexpr std::array<std::array<uint8_t, kButtonCount>, 2> kKeys = {{
    {200, 208, 203, 205, 44, 45, 46, 42},
    {17, 31, 30, 32, 36, 37, 38, 39},
}};

class UiHost : public testsupport::FakeSceneHost {
public:
    UiHost() {
        inputs.initInput();
        for (int p = 0; p < 2; ++p) inputs.player(p).configure(0, kKeys[static_cast<size_t>(p)], 1);
        inputs.pollInput();  // the first read only acquires the keyboard
    }

    // Holds the buttons given as (player, button) pairs this frame, releases every other one,
    // and polls: one frame of input.
    void frame(std::initializer_list<std::pair<int, int>> down = {}) {
        for (auto& row : kKeys) {
            for (uint8_t code : row) backend.keyboard[code] = 0;
        }
        for (auto [p, b] : down) {
            backend.keyboard[kKeys[static_cast<size_t>(p)][static_cast<size_t>(b)]] = 0x80;
        }
        inputs.pollInput();
    }

    void playSound(int index, int pan) override { sounds.emplace_back(index, pan); }
    void putHintText(int line, const char* text) override { hints[line != 0] = text; }
    void setHintAlpha(int line, int alpha) override { hintAlpha[line != 0] = alpha; }

    // The sound numbers played since the last call, all without pan.
    std::vector<int> takeSounds() {
        std::vector<int> out;
        for (auto [n, pan] : sounds) {
            out.push_back(pan == 0 ? n : -1000 - n);
        }
        sounds.clear();
        return out;
    }

    std::vector<std::pair<int, int>> sounds;  // (number, pan) as asked for
    std::string hints[2] = {"?", "?"};
    int hintAlpha[2] = {-1, -1};
};

}  // namespace scenetest

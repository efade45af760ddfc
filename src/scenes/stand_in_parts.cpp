/*
 * These parts run a game on the simulator's player: makePlayer builds it, feedInput passes it the
 * buttons, and the panel reads its points and hit points back through the field. The panel stores
 * only an offset to the score, so it needs no update of its own.
 */
#include "scenes/stand_in_parts.h"

#include "core/state_hash.h"
#include "field/play_field.h"
#include "field/sim/sim_player.h"
#include "input/player_input.h"

namespace {

class StandInPanel final : public IGamePanel {
public:
    void setField(PlayField* f) override { field = f; }
    void update(int, int, int, int) override {}
    void setShown(bool s) override { shown = s; }
    bool isShown() const override { return shown; }
    int targetScore() const override { return points() - base; }
    // Reads 0 until a field with a player is set.
    int lifeCount() const override {
        return field != nullptr && field->player() != nullptr ? field->player()->hitPoints() : 0;
    }
    int maxChain() const override { return 10; }
    // Shifts the offset so that targetScore returns score at once and later points add to it. With
    // 500 points, setScore(200) makes base 300; at 650 points the score reads 350.
    void setScore(int score) override { base = points() - score; }
    void hashState(StateHash& h) const override {
        h.addBool(shown);
        h.addInt(base);
    }

private:
    // The cast is unchecked: the field's player must be a SimPlayer, as makePlayer creates.
    int points() const {
        if (field == nullptr || field->player() == nullptr) return 0;
        return static_cast<const fieldsim::SimPlayer*>(field->player())->points();
    }

    PlayField* field = nullptr;
    bool shown = false;
    int base = 0;
};

}  // namespace

std::unique_ptr<PlayerCore> StandInParts::makePlayer(PlayField* field, SpriteBatch* batch,
                                                     IFieldPanel*) {
    auto p = std::make_unique<fieldsim::SimPlayer>(field, batch);
    p->setStartLives(startLives_);
    return p;
}

std::unique_ptr<IGamePanel> StandInParts::makePanel(int, SpriteBatch*) {
    return std::make_unique<StandInPanel>();
}

// Button b becomes bit b, so buttons 0 and 3 held give 9. The player must come from makePlayer, as
// the cast is unchecked.
void StandInParts::feedInput(PlayerCore* player, const PlayerInput& input) {
    uint8_t bits = 0;
    for (int b = 0; b < 8; ++b) {
        if (input.isDown(b)) bits = static_cast<uint8_t>(bits | (1u << b));
    }
    static_cast<fieldsim::SimPlayer*>(player)->setInput(bits);
}

// The game's own parts: the player that reads its side's input, the magic circle, the effect
// pools and the status panels.
#pragma once

#include "scenes/game_parts.h"

class InputSystem;

class FieldGameParts final : public IGameParts {
public:
    // The inputs outlive the parts.
    explicit FieldGameParts(InputSystem& inputs) : inputs_(inputs) {}

    std::unique_ptr<IMagicCircle> makeCircle(PlayField* field) override;
    std::unique_ptr<PlayerCore> makePlayer(PlayField* field, SpriteBatch* batch,
                                           IFieldPanel* panel) override;
    std::unique_ptr<IEfcPool> makePool(PlayField* field, SpriteBatch* batch, int kind) override;
    std::unique_ptr<IGamePanel> makePanel(int side, SpriteBatch* hud) override;
    // The player reads its own input.
    void feedInput(PlayerCore*, const PlayerInput&) override {}
    void giveStartMates(PlayerCore* player) override;
    int activeMateType(const PlayerCore* player, int j) const override;

private:
    InputSystem& inputs_;
};

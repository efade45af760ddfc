// The headless simulator's player behind the game's parts, with a panel that counts what that
// player scored: until the real player and status panel land.
#pragma once

#include "scenes/game_parts.h"

class StandInParts final : public IGameParts {
public:
    explicit StandInParts(int startLives = 3) : startLives_(startLives) {}

    std::unique_ptr<IMagicCircle> makeCircle(PlayField*) override { return nullptr; }
    std::unique_ptr<PlayerCore> makePlayer(PlayField* field, SpriteBatch* batch,
                                           IFieldPanel* panel) override;
    std::unique_ptr<IEfcPool> makePool(PlayField*, SpriteBatch*, int) override { return nullptr; }
    std::unique_ptr<IGamePanel> makePanel(int side, SpriteBatch* hud) override;
    void feedInput(PlayerCore* player, const PlayerInput& input) override;
    void giveStartMates(PlayerCore*) override {}
    int activeMateType(const PlayerCore*, int) const override { return -1; }

private:
    int startLives_;
};

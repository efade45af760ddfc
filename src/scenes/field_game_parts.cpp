/*
 * Builds the concrete player, circle, effect pool and panel behind the interfaces the game scene
 * works with. The player is wired to its side's input and to the panel inside the GamePanel
 * wrapper, so the objects passed back in must come from this same factory.
 */
#include "scenes/field_game_parts.h"

#include "field/efc_pool.h"
#include "field/magic_circle.h"
#include "field/play_field.h"
#include "field/player.h"
#include "field/status_panel.h"
#include "input/input_system.h"

namespace {

// Adapts StatusPanel to the scene's interface by forwarding; the panel is public so that
// makePlayer can hand it to the player directly.
class GamePanel final : public IGamePanel {
public:
    // Side 0 sits at x 4, the other side at x 636.
    GamePanel(SpriteBatch* hud, int side) : panel(hud, side == 0 ? 4 : 636, 4, side) {}
    ~GamePanel() override { panel.hide(); }
    void setField(PlayField* field) override { panel.setField(field); }
    void update(int x0, int y0, int x1, int y1) override { panel.update(x0, y0, x1, y1); }
    void setShown(bool shown) override {
        if (shown) {
            panel.show();
        } else {
            panel.hide();
        }
    }
    bool isShown() const override { return panel.isShown(); }
    int targetScore() const override { return panel.targetScore(); }
    int lifeCount() const override { return panel.lives(); }
    int maxChain() const override { return panel.maxChain(); }
    void setScore(int score) override { panel.setScore(score); }
    void hashState(StateHash& h) const override { panel.hashState(h); }

    StatusPanel panel;
};

}  // namespace

std::unique_ptr<IMagicCircle> FieldGameParts::makeCircle(PlayField*) {
    return std::make_unique<MagicCircle>();
}

std::unique_ptr<PlayerCore> FieldGameParts::makePlayer(PlayField* field, SpriteBatch* batch,
                                                       IFieldPanel* panel) {
    // The casts are unchecked: panel must be null or come from makePanel. Null stays null, and the
    // player then gets no panel.
    auto* game = static_cast<GamePanel*>(static_cast<IGamePanel*>(panel));
    return std::make_unique<Player>(field, batch, game != nullptr ? &game->panel : nullptr,
                                    &inputs_.player(field->side()));
}

std::unique_ptr<IEfcPool> FieldGameParts::makePool(PlayField* field, SpriteBatch* batch, int kind) {
    return makeEfcPool(field, batch, kind);
}

std::unique_ptr<IGamePanel> FieldGameParts::makePanel(int side, SpriteBatch* hud) {
    return std::make_unique<GamePanel>(hud, side);
}

// player must come from makePlayer, as the downcast is not checked; the same holds for
// activeMateType.
void FieldGameParts::giveStartMates(PlayerCore* player) {
    static_cast<Player*>(player)->giveStartMates();
}

int FieldGameParts::activeMateType(const PlayerCore* player, int j) const {
    return static_cast<const Player*>(player)->activeMateType(j);
}

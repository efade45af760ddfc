// The parts the game scene gets made for it: the field parts (player, circle, effect pools) and
// the two status panels, with the few player calls the stage flow makes. The stand-in parts
// serve until the real player and panel land; switching is one factory change.
#pragma once

#include <memory>

#include "field/field_parts.h"

class PlayerInput;
class SpriteBatch;
class StateHash;

// The side's status panel as the game scene uses it.
class IGamePanel : public IFieldPanel {
public:
    virtual ~IGamePanel() = default;
    // Once a frame after the side's field, with both players' whole-pixel places.
    virtual void update(int x0, int y0, int x1, int y1) = 0;
    virtual void setShown(bool shown) = 0;
    virtual bool isShown() const = 0;
    virtual int targetScore() const = 0;
    virtual int lifeCount() const = 0;
    // In tenths: 10 is x1.0.
    virtual int maxChain() const = 0;
    virtual void setScore(int score) = 0;
    virtual void hashState(StateHash& h) const = 0;
};

class IGameParts : public IFieldParts {
public:
    virtual std::unique_ptr<IGamePanel> makePanel(int side, SpriteBatch* hud) = 0;
    // Before the fields step: hands the side's input to its player (a real player reads its own).
    virtual void feedInput(PlayerCore* player, const PlayerInput& input) = 0;
    // A continue's two random companions.
    virtual void giveStartMates(PlayerCore* player) = 0;
    // The type of the j-th active companion, -1 for none.
    virtual int activeMateType(const PlayerCore* player, int j) const = 0;
};

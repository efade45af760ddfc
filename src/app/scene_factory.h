// Builds the scene of a scene id. Ids whose scene is not in the game yet are refused with a
// GameError that names them, so the request ends the game the orderly way.
#pragma once

#include <memory>

#include "scenes/scene.h"

class GameQiv;
class IGameParts;
class QivApi;
class SceneHost;

class SceneFactory {
public:
    // Without an engine layer the game scene cannot be built and is refused like the others.
    explicit SceneFactory(QivApi* qiv = nullptr);
    virtual ~SceneFactory();
    // Throws GameError for an id that is not a scene or whose scene is not built yet.
    virtual std::unique_ptr<Scene> create(int sceneId, SceneHost& host);

private:
    std::unique_ptr<GameQiv> gameQiv_;
    // The player, circle, effects and panels of the game's fields (made at the first game).
    std::unique_ptr<IGameParts> gameParts_;
};

// Builds the scene of a scene id. Ids whose scene is not in the game yet (or that need the
// engine when the factory has none) are refused with a GameError that names them, so the
// request ends the game the orderly way.
#pragma once

#include <memory>

#include "scenes/scene.h"

class GameQiv;
class IGameParts;
class QivApi;
class SceneEngine;
class SceneHost;

class SceneFactory {
public:
    // Without an engine layer the game and ending scenes cannot be built and are refused like
    // the others. The engine must outlive the factory's scenes.
    explicit SceneFactory(QivApi* qiv = nullptr, SceneEngine* engine = nullptr);
    virtual ~SceneFactory();
    // Throws GameError for an id that is not a scene or whose scene is not built yet.
    virtual std::unique_ptr<Scene> create(int sceneId, SceneHost& host);
    // PlayRecord::kSwitch... bits that live games are played with (developer options).
    void setGameSwitches(int switches) { gameSwitches_ = switches; }
    // Test runs: the computer plays side 0 of the games made from now on (GameOptions).
    void setCpuPlayer(bool on) { cpuPlayer_ = on; }

private:
    std::unique_ptr<GameQiv> gameQiv_;
    // The player, circle, effects and panels of the game's fields (made at the first game).
    std::unique_ptr<IGameParts> gameParts_;
    SceneEngine* engine_ = nullptr;
    int gameSwitches_ = 0;
    bool cpuPlayer_ = false;
};

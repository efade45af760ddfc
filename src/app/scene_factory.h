// Builds the scene of a scene id. Ids whose scene is not in the game yet (or that need the
// engine when the factory has none) are refused with a GameError that names them, so the
// request ends the game the orderly way.
#pragma once

#include <memory>

#include "scenes/scene.h"

class SceneEngine;
class SceneHost;

class SceneFactory {
public:
    SceneFactory() = default;
    // The engine the scenes that play layouts call; it must outlive the factory's scenes.
    explicit SceneFactory(SceneEngine* engine) : engine_(engine) {}
    virtual ~SceneFactory() = default;
    // Throws GameError for an id that is not a scene or whose scene is not built yet.
    virtual std::unique_ptr<Scene> create(int sceneId, SceneHost& host);

private:
    SceneEngine* engine_ = nullptr;
};

// Builds the scene of a scene id. Ids whose scene is not in the game yet are refused with a
// GameError that names them, so the request ends the game the orderly way.
#pragma once

#include <memory>

#include "scenes/scene.h"

class SceneHost;

class SceneFactory {
public:
    virtual ~SceneFactory() = default;
    // Throws GameError for an id that is not a scene or whose scene is not built yet.
    virtual std::unique_ptr<Scene> create(int sceneId, SceneHost& host);
};

// Every screen of the game is a scene; the application holds exactly one current scene.
#pragma once

#include "core/state_hash.h"

// Only these four ids may be requested; 3 is unused.
enum class SceneId : int {
    Opening = 0,
    Title = 1,
    Game = 2,
    Ending = 4,
};

constexpr bool isValidSceneId(int id) { return id == 0 || id == 1 || id == 2 || id == 4; }

// Built on the worker (except the opening), then onResetDevice once in the same job. A scene
// leaves by asking the application for another; the change happens at the next update.
class Scene : public StateHashSource {
public:
    ~Scene() override = default;
    virtual bool update() = 0;  // the application ignores the result
    virtual void draw() = 0;
    virtual void onLostDevice() = 0;   // release what lives in the device's default pool
    virtual void onResetDevice() = 0;  // create or reload device objects and pictures
    // The per-frame digest of replay verification: what decides the scene's later frames. A
    // scene without such state adds nothing.
    void hashState(StateHash& hash) const override { (void)hash; }
};

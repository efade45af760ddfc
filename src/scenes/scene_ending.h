// After the last story stage: the clear is counted, what it unlocks is unlocked and saved at
// once, and the engine's ending layout of the player's character plays (story, credits, the
// ending theme); when it has ended the title follows behind the wipe.
#pragma once

#include "scenes/scene.h"

class SceneEngine;
class SceneHost;

class SceneEnding : public Scene {
public:
    static constexpr const char* kHeroMessage =
        "もう一人の主人公[黒揚羽蝶]が選択できるようになりました。\n";

    SceneEnding(SceneHost& host, SceneEngine& engine);

    // The layout gets 1P's SHOT and BOMB every frame; the scene never skips it itself.
    bool update() override;
    void draw() override;
    void onLostDevice() override {}
    void onResetDevice() override {}

private:
    SceneHost& host;
    SceneEngine& engine;
    bool titleAsked = false;
};

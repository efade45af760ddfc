// The first scene: a logo fades in and out on black, the backdrop brightens while it scrolls,
// three lines of text come and go over it, the backdrop darkens and the title follows. A SHOT
// press by either player skips to the end.
#pragma once

#include "gfx/quad.h"
#include "scenes/scene.h"

class SceneHost;

class SceneOpening : public Scene {
public:
    static constexpr int kSkipped = 19;
    static constexpr int kAskTitle = 20;
    static constexpr int kDone = 21;

    explicit SceneOpening(SceneHost& host);

    bool update() override;
    void draw() override;
    void onLostDevice() override {}
    void onResetDevice() override;
    void hashState(StateHash& hash) const override;

    int state() const { return state_; }
    int count() const { return count_; }
    int scrollFrame() const { return scrollFrame_; }
    const Quad& backdrop() const { return backdrop_; }
    const Quad& textStrip() const { return textStrip_; }

private:
    void step();
    void setBackdropBrightness(int v);
    void showLine(int line);

    SceneHost& host;
    Quad backdrop_;
    Quad textStrip_;
    int scrollFrame_ = 0;
    int state_ = 0;
    int count_ = 0;
};

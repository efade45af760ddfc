// The game scene's hold on its stage background: which background a stage has, and the calls
// the scene makes on it from stage set-up to its end.
#pragma once

#include <memory>

#include "bg/bg_base.h"
#include "core/state_hash.h"

// BG01 to BG05 for stages 1 to 5; GameError for any other stage.
std::unique_ptr<BGBase> createBackground(int stage, const BgServices& services,
                                         BgFieldAccess* side0, BgFieldAccess* side1);

class StageBackground {
public:
    StageBackground(const BgServices& services, BgFieldAccess* side0, BgFieldAccess* side1);

    // Stage set-up (worker thread): a stage other than the one built for gets a new background
    // (the old one goes first) with its textures; the same stage only restarts.
    void setUpStage(int stage);

    // Fighting frames, before the fields' collision passes.
    void collideFields();
    // The last step of a frame's logic.
    void update();
    // A drawn frame's background pass: the brightness step for the load, then the draw.
    void draw(int load);
    // After the main sprite batch.
    void drawOverlay();
    void onLostDevice();
    void onResetDevice();

    void hashState(StateHash& h) const;

    int stage() const { return stage_; }
    BGBase* background() const { return background_.get(); }

private:
    BgServices services_;
    BgFieldAccess* side0_;
    BgFieldAccess* side1_;
    std::unique_ptr<BGBase> background_;
    int stage_ = 0;
};

/*
 * Builds the background for a stage number and passes the scene's calls on to the one it holds.
 * setUpStage has to come first: until then, or after a build that threw, the frame and device
 * calls do nothing and hashState adds only a stage of 0.
 */
#include "bg/stage_background.h"

#include "bg/bg01.h"
#include "bg/bg02.h"
#include "bg/bg03.h"
#include "bg/bg04.h"
#include "bg/bg05.h"
#include "core/game_error.h"

std::unique_ptr<BGBase> createBackground(int stage, const BgServices& services,
                                         BgFieldAccess* side0, BgFieldAccess* side1) {
    switch (stage) {
        case 1:
            return std::make_unique<BG01>(services, side0, side1);
        case 2:
            return std::make_unique<BG02>(services, side0, side1);
        case 3:
            return std::make_unique<BG03>(services, side0, side1);
        case 4:
            return std::make_unique<BG04>(services, side0, side1);
        case 5:
            return std::make_unique<BG05>(services, side0, side1);
        default:
            throw GameError("ステージ%dの背景は存在しません。", stage);
    }
}

StageBackground::StageBackground(const BgServices& services, BgFieldAccess* side0,
                                 BgFieldAccess* side1)
    : services_(services), side0_(side0), side1_(side1) {}

void StageBackground::setUpStage(int stage) {
    if (background_ == nullptr || stage != stage_) {
        // The old background and its textures go before the new one loads its own.
        background_.reset();
        // Cleared together with the background, since createBackground and loadTextures may throw
        // and stage_ must not name a stage that has no background.
        stage_ = 0;
        // Only a background whose textures all loaded is kept: after a failed set-up the same
        // stage builds afresh instead of restarting one that draws without its art.
        std::unique_ptr<BGBase> next = createBackground(stage, services_, side0_, side1_);
        next->loadTextures();
        background_ = std::move(next);
        stage_ = stage;
    }
    // Runs for a fresh background as well as a kept one, and for a fresh one only after its
    // textures have loaded.
    background_->restart();
}

void StageBackground::collideFields() {
    if (background_ != nullptr) background_->collideFields();
}

void StageBackground::update() {
    if (background_ != nullptr) background_->update();
}

void StageBackground::draw(int load) {
    if (background_ == nullptr) return;
    background_->dimByLoad(load);
    background_->draw();
}

void StageBackground::drawOverlay() {
    if (background_ != nullptr) background_->drawOverlay();
}

void StageBackground::onLostDevice() {
    if (background_ != nullptr) background_->releaseTextures();
}

void StageBackground::onResetDevice() {
    // Unlike setUpStage, this does not call restart: a device reset asks for the textures again
    // and nothing more.
    if (background_ != nullptr) background_->loadTextures();
}

void StageBackground::hashState(StateHash& h) const {
    h.add(static_cast<int32_t>(stage_));
    if (background_ != nullptr) background_->hashState(h);
}

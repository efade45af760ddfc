// Stage 3: ground, back wall and horizon band seen from high up, a full-screen thorn layer, and
// the thorn chips that scroll over both play fields, hurting players and ending their shots.
// Register 0 brings a white flash, after which the thorns are gone and the camera sinks to the
// ground; register 1 moves the chip map to where it stands that many frames after a reset.
#pragma once

#include <vector>

#include "bg/bg_base.h"
#include "bg/chip_map.h"
#include "bg/quad_3d.h"
#include "gfx/quad.h"

class BG03 : public BGBase {
public:
    // How a chip ends a shot (Bullet::kill's graphic and size).
    static constexpr int kShotKillType = 280;
    static constexpr int kShotKillSize = 32;

    BG03(const BgServices& services, BgFieldAccess* side0, BgFieldAccess* side1);
    ~BG03() override;

    void releaseTextures() override;
    void loadTextures() override;
    void update() override;
    void draw() override;
    void drawOverlay() override;
    void collideFields() override;
    void hashState(StateHash& h) const override;
    void restart() override;

    bool hidden() const { return hidden_ != 0; }
    const Quad& flash() const { return flash_; }
    const Quad& thorns() const { return thorns_; }
    const ChipMap& chipMap() const { return chips_; }
    ChipMap& chipMap() { return chips_; }
    const Quad3D& ground() const { return ground_; }
    const Quad3D& backWall() const { return back_; }
    const Quad3D& band() const { return band_; }
    const Texture* groundTexture() const { return groundTexture_.get(); }
    const Texture* backTexture() const { return backTexture_.get(); }
    const Texture* thornTexture() const { return thornTexture_.get(); }
    const Texture* chipTexture() const { return chipTexture_.get(); }

protected:
    int run(Corocont& c) override;

private:
    void collideSide(BgFieldAccess& side);

    std::unique_ptr<Texture> groundTexture_;
    std::unique_ptr<Texture> backTexture_;
    std::unique_ptr<Texture> thornTexture_;
    std::unique_ptr<Texture> chipTexture_;
    Quad3D ground_;
    Quad3D back_;
    Quad3D band_;
    Quad thorns_;
    ChipMap chips_;
    Quad flash_;
    int hidden_ = 0;
    std::vector<BgShot> shots_;  // the copy of a side's shots; keeps its room between frames
};

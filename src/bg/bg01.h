// Stage 1: a sky over the sea, clouds laid out from a colour map, and a sun with three lens
// flares. The camera rises from low over the sea and tilts up through the sun, then flies right;
// clouds keep coming until the stage script raises register 0.
#pragma once

#include "bg/bg_base.h"
#include "bg/tile_scroller.h"
#include "bg/tri_strip.h"
#include "gfx/quad.h"

class BG01 : public BGBase {
public:
    static constexpr int kFlares = 3;

    BG01(const BgServices& services, BgFieldAccess* side0, BgFieldAccess* side1);
    ~BG01() override;

    void releaseTextures() override;
    void loadTextures() override;
    void update() override;
    void draw() override;
    void restart() override;

    int sunX() const { return sunX_; }
    int sunY() const { return sunY_; }
    int flareAlpha() const { return flareAlpha_; }
    const Quad& sun() const { return sunQuad_; }
    const Quad& flare(int i) const { return flares_[i]; }
    const TileScroller& clouds() const { return clouds_; }
    const TriStrip& sea() const { return sea_; }
    const TriStrip& sky() const { return sky_; }
    const Texture* cloudTexture() const { return cloudTexture_.get(); }
    const Texture* sunTexture() const { return sunTexture_.get(); }
    const Texture* seaTexture() const { return seaTexture_.get(); }

protected:
    int run(Corocont& c) override;

private:
    std::unique_ptr<Texture> cloudTexture_;
    std::unique_ptr<Texture> sunTexture_;
    std::unique_ptr<Texture> seaTexture_;
    TriStrip sea_;
    TriStrip sky_;
    TileScroller clouds_;
    Quad sunQuad_;
    Quad flares_[kFlares];
    int sunX_ = 0;
    int sunY_ = 0;
    int flareAlpha_ = 0;
};

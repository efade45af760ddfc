// Stage 5: a night sky with an additive moon, a water floor and a rippling water surface over
// it, in black fog. Register 0 tilts the camera up toward the moon and raises it.
#pragma once

#include "bg/bg_base.h"
#include "bg/quad_3d.h"
#include "bg/water_mesh.h"

class BG05 : public BGBase {
public:
    BG05(const BgServices& services, BgFieldAccess* side0, BgFieldAccess* side1);
    ~BG05() override;

    void releaseTextures() override;
    void loadTextures() override;
    void update() override;
    void draw() override;
    void restart() override;

    const WaterMesh& water() const { return water_; }
    const Quad3D& sky() const { return sky_; }
    const Quad3D& moon() const { return moon_; }
    const Quad3D& floor() const { return floor_; }
    const Texture* waterTexture() const { return waterTexture_.get(); }
    const Texture* moonTexture() const { return moonTexture_.get(); }

protected:
    int run(Corocont& c) override;

private:
    std::unique_ptr<Texture> waterTexture_;
    std::unique_ptr<Texture> moonTexture_;
    Quad3D sky_;
    Quad3D moon_;
    Quad3D floor_;
    WaterMesh water_;
};

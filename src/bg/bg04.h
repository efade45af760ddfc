// Stage 4: 32 billboard flowers over dark green ground, a textured backdrop and 50 falling
// streaks, all in grey per-pixel fog. Register 0 at 1 thins the streaks one by one; at 2 the fog
// recedes.
#pragma once

#include <array>
#include <set>

#include "bg/bg_base.h"
#include "bg/billboard_pair.h"
#include "bg/quad_3d.h"
#include "core/random.h"
#include "gfx/vertex_3d.h"

class BG04 : public BGBase {
public:
    static constexpr int kFlowers = 32;
    static constexpr int kStreaks = 50;
    using FlowerOrder = std::set<BillboardPair*, BillboardDepthGreater>;

    BG04(const BgServices& services, BgFieldAccess* side0, BgFieldAccess* side1);
    ~BG04() override;

    void releaseTextures() override;
    void loadTextures() override;
    void update() override;
    void draw() override;
    void restart() override;

    const BillboardPair& flower(int i) const { return flowers_[static_cast<size_t>(i)]; }
    const FlowerOrder& flowerOrder() const { return order_; }
    const Vertex3D& streakTail(int i) const { return streaks_[static_cast<size_t>(2 * i)]; }
    const Vertex3D& streakHead(int i) const { return streaks_[static_cast<size_t>(2 * i + 1)]; }
    int activeStreaks() const { return activeStreaks_; }
    const Vec3& wind() const { return wind_; }
    const Quad3D& backdrop() const { return backdrop_; }
    const Quad3D& ground(int k) const { return ground_[k]; }
    const Texture* backTexture() const { return backTexture_.get(); }
    const Texture* flowerTexture() const { return flowerTexture_.get(); }

protected:
    int run(Corocont& c) override;

private:
    void setFogStates();
    // Puts streak i at a random x and depth around the eye, its head at height y; wind_ and the
    // camera must be set first.
    void respawnStreak(int i, float y);
    // Moves a flower and re-sorts it in order_; changing the depth of a flower still inside the
    // set would break the order.
    void replant(BillboardPair& flower, const Vec3& base);

    std::unique_ptr<Texture> backTexture_;
    std::unique_ptr<Texture> flowerTexture_;
    Quad3D backdrop_;
    Quad3D ground_[2];
    std::array<BillboardPair, kFlowers> flowers_;
    // Used for flower heights only, so those draws do not shift the scenery sequence.
    Random own_;
    // Points into flowers_ and runs from far to near, as blending needs.
    FlowerOrder order_;
    // Two vertices a streak, tail at 2i and head at 2i + 1, the layout a line list draws directly.
    std::array<Vertex3D, 2 * kStreaks> streaks_;
    Vec3 wind_{0, 0, 0};
    // Streaks numbered below this return to the top after falling; the others stay down until a
    // restart.
    int activeStreaks_ = kStreaks;
};

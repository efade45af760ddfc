// Stage 2: a forest floor seen from low down, 32 billboard trees in grey fog drawn far to near,
// two ground strips that leapfrog ahead and a grey backdrop that follows the camera. The camera
// glides right with one gentle dip and never waits on the stage script.
#pragma once

#include <array>
#include <set>

#include "bg/bg_base.h"
#include "bg/billboard_pair.h"
#include "bg/quad_3d.h"
#include "bg/tri_strip.h"

class BG02 : public BGBase {
public:
    static constexpr int kTrees = 32;
    using TreeOrder = std::set<BillboardPair*, BillboardDepthGreater>;

    BG02(const BgServices& services, BgFieldAccess* side0, BgFieldAccess* side1);
    ~BG02() override;

    void releaseTextures() override;
    void loadTextures() override;
    void update() override;
    void draw() override;
    void restart() override;

    const BillboardPair& tree(int i) const { return trees_[static_cast<size_t>(i)]; }
    const TreeOrder& treeOrder() const { return order_; }
    const TriStrip& ground(int k) const { return ground_[k]; }
    const Quad3D& backdrop() const { return backdrop_; }
    const Texture* groundTexture() const { return groundTexture_.get(); }
    const Texture* treeTexture() const { return treeTexture_.get(); }

protected:
    int run(Corocont& c) override;

private:
    // Moves a tree in the drawing order without allocating: its node is taken out and put back.
    void replant(BillboardPair& tree, const Vec3& base);

    std::unique_ptr<Texture> groundTexture_;
    std::unique_ptr<Texture> treeTexture_;
    Quad3D backdrop_;
    TriStrip ground_[2];
    std::array<BillboardPair, kTrees> trees_;
    TreeOrder order_;
};

/*
 * Scrolls a flower field past a camera that moves right, reusing a fixed set of flowers, ground
 * quads and streaks. update applies pending fog, resumes the script, moves what has fallen behind
 * back ahead and then steps the camera; draw dims the colours and paints the opaque parts before
 * the blended ones. Flower placement uses generators reseeded by restart, so the first layout
 * repeats as long as the order of the draws is kept.
 */
#include "bg/bg04.h"

#include "platform/render/render_device.h"

namespace {

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kGrey{255, 160, 160, 160};
constexpr Color kGround{255, 40, 58, 8};
constexpr int kTailAlpha = 40;
constexpr int kHeadAlpha = 192;

Fixed fx(double d) { return Fixed::fromDouble(d); }

}  // namespace

BG04::BG04(const BgServices& services, BgFieldAccess* side0, BgFieldAccess* side1)
    : BGBase(services, side0, side1) {}

BG04::~BG04() { releaseTextures(); }

void BG04::releaseTextures() {
    backTexture_.reset();
    flowerTexture_.reset();
}

void BG04::setFogStates() { setFog(kGrey, 8.0f, 20.0f, kFogNone, kFogLinear, true); }

void BG04::loadTextures() {
    loadTexture(backTexture_, "bg04_back.png");
    loadTexture(flowerTexture_, services_.lowEffect ? "bg04_flower_low.png" : "bg04_flower.png");
    setFogStates();
}

void BG04::restart() {
    BGBase::restart();
    Random& rng = scenery();
    rng.seed(235);
    restartScript();
    for (int k = 0; k < 2; ++k) {
        const float b = static_cast<float>(100 * k - 50);
        ground_[k].setCorners(Vec3{b, 0, 15}, Vec3{b + 100, 0, 0});
        ground_[k].setTexCoords(0, 0, 40, 40, false);
    }
    // The top edge lies deeper than the bottom one.
    backdrop_.setCorners(Vec3{-10, 10, 20}, Vec3{10, 0, 15});
    backdrop_.setTexCoords(0, 0, 2, 1, false);
    // Emptied before the flowers move, because the set sorts by their depth and a changed key
    // would break its order.
    order_.clear();
    own_.seed(235);
    const UvRect crownUv = UvRect::fromPixels(512, 8, 8, 304, 192);
    const UvRect stemUv = UvRect::fromPixels(512, 136, 200, 32, 312);
    for (int i = 0; i < kFlowers; ++i) {
        BillboardPair& f = flowers_[static_cast<size_t>(i)];
        // Flower 0 starts near x -10 and flower 31 near 8.8, each up to 0.5 off, which fills the
        // 20 units that update recycles over.
        const float x =
            rng.range(fx(-0.5), fx(0.5)).toFloat() + static_cast<float>(i) * 0.6060606f - 10;
        const float y = own_.range(fx(-0.3), Fixed::fromInt(0)).toFloat();
        const float z = rng.range(Fixed::fromInt(3), Fixed::fromInt(14)).toFloat();
        f.set(crownUv, stemUv, Rect(0, 0, 304, 192), Rect(128, 192, 32, 312), false);
        f.setBase(Vec3{x, y, z});
        f.setScale(Vec3{0.008f, 0.008f, 1});
        f.layout();
        order_.insert(&f);
    }
    stepCamera();
    setProjection(kFovY, kAspect, kNear, 200);
    activeStreaks_ = kStreaks;
    // Must be set before the streaks, whose tails are computed from it.
    wind_ = Vec3{-0.01f, -0.2f, 0};
    for (int i = 0; i < kStreaks; ++i) {
        // Spreads the first heights from 0 to 11.6, so the streaks do not fall as one sheet; i = 7
        // gives 4 + 0.4 = 4.4.
        respawnStreak(i, static_cast<float>(i % 5) * 2 + static_cast<float>(i / 5) * 0.4f);
    }
    // Undoes the script's receding fog.
    setFogStates();
}

void BG04::respawnStreak(int i, float y) {
    Random& rng = scenery();
    const float z = rng.below(Fixed::fromInt(9)).toFloat() + 1;
    const float x = eye().x - (rng.below(Fixed::fromInt(10)).toFloat() - 5);
    Vertex3D& tail = streaks_[static_cast<size_t>(2 * i)];
    Vertex3D& head = streaks_[static_cast<size_t>(2 * i + 1)];
    head.x = x;
    head.y = y;
    head.z = z;
    // The tail trails where the wind came from, three frames back.
    tail.x = x - 3 * wind_.x;
    tail.y = y - 3 * wind_.y;
    tail.z = z - 3 * wind_.z;
    tail.color = Color(kTailAlpha, 255, 255, 255);
    head.color = Color(kHeadAlpha, 255, 255, 255);
}

int BG04::run(Corocont& c) {
    easeTo(kEye, 0, Vec3{0, 4, 0});
    easeTo(kAt, 0, Vec3{0, 4, 20});
    easeTo(kUp, 0, Vec3{0, 1, 0});
    rampVelocity(kEye, 120, Vec3{0.02f, 0, 0});
    rampVelocity(kAt, 120, Vec3{0.02f, 0, 0});
    c.wait(120);
    waitForRegister(c, 1);
    for (int i = 0; i < kStreaks; ++i) {
        // Lowers the limit from 49 to 0, one every 60 frames; register 2 is looked at only after
        // the last of these waits.
        activeStreaks_ = kStreaks - 1 - i;
        c.wait(60);
    }
    waitForRegister(c, 2);
    for (int j = 0; j < 500; ++j) {
        const float step = static_cast<float>(j) / 50;
        // Start goes from 8 to 17.98 and end from 20 to 29.98. fog_ keeps the old values, and
        // applyFog does not write them back unless setFog is called again.
        device().setRenderState(RenderState::fogStart, floatBits(step + 8));
        device().setRenderState(RenderState::fogEnd, floatBits(step + 20));
        c.yield();
    }
    return 0;
}

void BG04::replant(BillboardPair& flower, const Vec3& base) {
    // Taken out while the old depth still holds, since the set finds the flower by it; an empty
    // node means it was not in the set.
    auto node = order_.extract(&flower);
    flower.setBase(base);
    flower.layout();
    if (node.empty()) {
        order_.insert(&flower);
    } else {
        order_.insert(std::move(node));
    }
}

void BG04::update() {
    applyFog();
    resumeScript();
    Random& rng = scenery();
    for (Quad3D& g : ground_) {
        // The pair covers 200 units, so strip 0, which starts at -50 to 50, lands on 150 to 250,
        // right after strip 1.
        if (g.vertex(3).x - eye().x <= -100) g.translate(Vec3{200, 0, 0});
    }
    for (BillboardPair& f : flowers_) {
        // At the largest depth, 14, the view reaches about 5 units to either side, so flowers
        // leave at -10 and return near 10 out of sight.
        if (f.baseX() - eye().x >= -10) continue;
        const float x = rng.range(fx(-0.5), fx(0.5)).toFloat() + eye().x + 10;
        const float y = own_.range(fx(-0.3), Fixed::fromInt(0)).toFloat();
        const float z = rng.range(Fixed::fromInt(3), Fixed::fromInt(14)).toFloat();
        replant(f, Vec3{x, y, z});
    }
    for (int i = 0; i < kStreaks; ++i) {
        Vertex3D& tail = streaks_[static_cast<size_t>(2 * i)];
        Vertex3D& head = streaks_[static_cast<size_t>(2 * i + 1)];
        for (Vertex3D* v : {&tail, &head}) {
            v->x += wind_.x;
            v->y += wind_.y;
            v->z += wind_.z;
        }
        // The tail is the upper end, 0.6 above the head with this wind, so the whole streak is
        // below ground by then. One at or past the limit is not brought back and sinks on.
        if (tail.y <= 0 && i < activeStreaks_) respawnStreak(i, 10);
    }
    stepCamera();
    const float vx = velocity(kEye).x;
    backdrop_.translate(Vec3{vx, 0, 0});
    backdrop_.scrollUV(vx / 10, 0);
}

void BG04::draw() {
    applyFog();
    RenderDevice& d = device();
    const int b = brightness();
    // Comes after applyFog, which may just have set the undimmed grey.
    d.setRenderState(RenderState::fogColor, Color(kGrey).scaleRgb(b).argb());
    backdrop_.setColor(Color(kWhite).scaleRgb(b));
    const Color ground = Color(kGround).scaleRgb(b);
    ground_[0].setColor(ground);
    ground_[1].setColor(ground);
    const Color white = Color(kWhite).scaleRgb(b);
    for (BillboardPair& f : flowers_) f.setColor(white);
    for (Vertex3D& v : streaks_) v.color = Color(v.color.a, 255, 255, 255).scaleRgb(b);

    applyTransforms();
    d.setRenderState(RenderState::alphaBlendEnable, 0);
    d.setVertexFormat(kFvfXyzDiffuseTex1);
    d.setRenderState(RenderState::fogEnable, 1);
    d.setTexture(backTexture_.get());
    backdrop_.draw(d);
    d.setTexture(nullptr);
    ground_[0].draw(d);
    ground_[1].draw(d);
    d.setRenderState(RenderState::alphaBlendEnable, 1);
    d.setTexture(flowerTexture_.get());
    for (const BillboardPair* f : order_) f->draw(d);
    d.setTexture(nullptr);
    d.drawPrimitiveUp(PrimitiveType::lineList, kStreaks, streaks_.data(), kStrideXyz);
    d.setRenderState(RenderState::fogEnable, 0);
}

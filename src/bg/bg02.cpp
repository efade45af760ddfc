/*
 * Keeps an endless row of trees and ground going past a moving camera with a fixed set of objects.
 * restart lays everything out from a fixed seed; update then moves whatever has fallen behind to a
 * place ahead. order_ holds pointers into trees_ and decides the sequence in which draw blends
 * them, so a tree's position may change only together with its place in order_.
 */
#include "bg/bg02.h"

#include "core/random.h"
#include "platform/render/render_device.h"

namespace {

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kGrey{255, 160, 160, 160};

struct TreeVariant {
    UvRect crownUv, stemUv;
    Rect crownRect, stemRect;
};

// B is stored turned by 180 degrees: its rectangles run backwards in u and v.
const TreeVariant& variant(bool a) {
    // The stem's place in the texture matches its place under the crown: the crown starts at u 184
    // and the stem lies 136 further right, at 320; both meet at v 264.
    static const TreeVariant kA{UvRect::fromPixels(512, 184, 0, 328, 264),
                                UvRect::fromPixels(512, 320, 264, 56, 192), Rect(0, 0, 328, 264),
                                Rect(136, 264, 56, 192)};
    // The same fit, counted backwards: the crown starts at u 304 and the stem at 304 - 152 = 152;
    // the crown ends at v 512 - 264 = 248, where the stem begins.
    static const TreeVariant kB{UvRect::fromPixels(512, 304, 512, -304, -264),
                                UvRect::fromPixels(512, 152, 248, -48, -192), Rect(0, 0, 304, 264),
                                Rect(152, 248, 48, 192)};
    return a ? kA : kB;
}

float below(Random& r, int n) { return r.below(Fixed::fromInt(n)).toFloat(); }

}  // namespace

BG02::BG02(const BgServices& services, BgFieldAccess* side0, BgFieldAccess* side1)
    : BGBase(services, side0, side1) {
    ground_[0].allocate(10);
    ground_[1].allocate(10);
}

BG02::~BG02() { releaseTextures(); }

void BG02::releaseTextures() {
    groundTexture_.reset();
    treeTexture_.reset();
}

void BG02::loadTextures() {
    const bool low = services_.lowEffect;
    loadTexture(groundTexture_, low ? "bg02_ground_low.png" : "bg02_ground.png");
    loadTexture(treeTexture_, low ? "bg02_tree2_low.png" : "bg02_tree2.png");
    setFog(kGrey, 2.0f, 10.0f, kFogLinear, kFogNone, true);
}

void BG02::restart() {
    BGBase::restart();
    Random& rng = scenery();
    rng.seed(235);
    restartScript();
    for (int k = 0; k < 2; ++k) {
        const float b = static_cast<float>(100 * k);
        // Fifty whole texture repeats over 100 units, one every 2 units, so the pattern runs on
        // unbroken where the strips meet.
        ground_[k].build(Vec3{b - 50, 0, 10}, Vec3{b + 50, 0, 0}, kWhite, UvRect(0, 0, 50, 5));
    }
    backdrop_.setCorners(Vec3{0, 10, 10}, Vec3{100, 0, 10});
    backdrop_.setColor(kGrey);
    order_.clear();
    for (int i = 0; i < kTrees; ++i) {
        BillboardPair& t = trees_[static_cast<size_t>(i)];
        const float z = below(rng, 650) / 100 + 3;
        const float x = static_cast<float>(i) * 0.6060606f - 10;
        t.setBase(Vec3{x, 0, z});
        // One pixel becomes 0.01 units: variant A, 264 + 192 = 456 pixels high, stands 4.56 units
        // tall.
        t.setScale(Vec3{0.01f, 0.01f, 1});
        t.setColor(kWhite);
        // Each tree takes its depth first and its variant second from the generator. Another draw
        // in between, or a swap, would change all the trees that follow.
        const TreeVariant& v = variant(rng.below(Fixed::fromInt(4)) < 2);
        t.set(v.crownUv, v.stemUv, v.crownRect, v.stemRect, false);
        t.layout();
        // Inserted only once the base is set, so that it is sorted by its new position.
        order_.insert(&t);
    }
    stepCamera();
    setProjection(kFovY, kAspect, kNear, 200);
}

int BG02::run(Corocont& c) {
    easeTo(kEye, 0, Vec3{0, 3, 0});
    easeTo(kAt, 0, Vec3{0, 3, 5});
    easeTo(kUp, 0, Vec3{0, 1, 0});
    rampVelocity(kEye, 120, Vec3{0.02f, 0, 0});
    rampVelocity(kAt, 120, Vec3{0.02f, 0, 0});
    c.wait(120);
    rampVelocity(kEye, 120, Vec3{0.02f, -0.01f, 0});
    // The target picks up its downward speed in 30 frames, the eye in 120, so the view tilts down
    // while the camera sinks.
    rampVelocity(kAt, 30, Vec3{0.02f, -0.01f, 0});
    c.wait(120);
    rampVelocity(kEye, 120, Vec3{0.02f, 0, 0});
    rampVelocity(kAt, 120, Vec3{0.02f, 0, 0});
    c.wait(120);
    return 0;
}

void BG02::replant(BillboardPair& tree, const Vec3& base) {
    // Taken out before it moves: changing the position of an element still inside would break the
    // container's ordering. The extracted node is reused for the insertion; a tree that was not in
    // the container is inserted afresh.
    auto node = order_.extract(&tree);
    tree.setBase(base);
    tree.layout();
    if (node.empty()) {
        order_.insert(&tree);
    } else {
        order_.insert(std::move(node));
    }
}

void BG02::update() {
    applyFog();
    resumeScript();
    Random& rng = scenery();
    for (BillboardPair& t : trees_) {
        // A tree more than 10 units behind the eye comes back 10 to 10.5 units ahead. At 0.02
        // units a frame it takes about 1000 frames to pass from one end to the other.
        if (t.baseX() - eye().x >= -10) continue;
        // Drawn in this order; each to float before it is divided.
        const float z1 = below(rng, 6500) / 1000;
        const float z2 = below(rng, 500) / 1000;
        const float z = z1 + 3 + z2;
        const float x = below(rng, 500) / 1000 + eye().x + 10;
        replant(t, Vec3{x, -0.06f, z});
    }
    for (TriStrip& g : ground_) {
        // 200 is the length of both strips together, so the one left behind lands directly beyond
        // the other.
        if (eye().x - g.origin().x > 150) g.translate(Vec3{200, 0, 0});
    }
    backdrop_.setCorners(Vec3{eye().x - 50, 10, 0}, Vec3{eye().x + 50, 0, 10});
    stepCamera();
}

void BG02::draw() {
    applyFog();
    RenderDevice& d = device();
    const int b = brightness();
    const Color grey = Color(kGrey).scaleRgb(b);
    const Color white = Color(kWhite).scaleRgb(b);
    d.setRenderState(RenderState::fogColor, grey.argb());
    backdrop_.setColor(grey);
    for (TriStrip& g : ground_) g.setColor(white);
    for (BillboardPair& t : trees_) t.setColor(white);

    applyTransforms();
    d.setRenderState(RenderState::alphaBlendEnable, 0);
    d.setVertexFormat(kFvfXyzDiffuseTex1);
    d.setTexture(nullptr);
    // Drawn before fog is enabled, but in the fog's own grey, so that distant ground and trees
    // fade into it.
    backdrop_.draw(d);
    d.setRenderState(RenderState::fogEnable, 1);
    d.setTexture(groundTexture_.get());
    ground_[0].draw(d);
    ground_[1].draw(d);
    d.setRenderState(RenderState::alphaBlendEnable, 1);
    d.setTexture(treeTexture_.get());
    for (const BillboardPair* t : order_) t->draw(d);
    d.setRenderState(RenderState::fogEnable, 0);
}

/*
 * Derives a whole sea view from one scripted camera: the sun, its flares and the scrolling of sea
 * and clouds all follow from where the camera looks and how fast it moves. restart rebuilds the
 * geometry and starts the script. Each update resumes the script first and then works out
 * positions and alpha, which draw uses as they stand. Textures are loaded and released apart from
 * the geometry.
 */
#include "bg/bg01.h"

#include <algorithm>

#include "core/random.h"
#include "platform/render/render_device.h"

namespace {

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kSkyColor{255, 0, 32, 200};
constexpr Color kFogLoad{255, 200, 200, 200};
constexpr Color kFogDraw{255, 220, 220, 220};
// Percentages, used both for the distance from the screen's centre towards the sun and for a size
// of 128 pixels. 30 gives a flare of 38 pixels on the sun's side; -50 gives a mirrored one of 64
// pixels, half as far out on the opposite side.
constexpr int kFlareFactor[BG01::kFlares] = {30, -50, -100};
constexpr int kRiseSound = 51;

}  // namespace

BG01::BG01(const BgServices& services, BgFieldAccess* side0, BgFieldAccess* side1)
    : BGBase(services, side0, side1), clouds_(*services.scenery) {
    sea_.allocate(6);
    sky_.allocate(6);
    const std::vector<uint8_t> map = readFile("bg01_cmap.png");
    clouds_.loadColorMap("bg01_cmap.png", map.data(), map.size(), Vec3{100, 12, 30});
}

BG01::~BG01() { releaseTextures(); }

void BG01::releaseTextures() {
    cloudTexture_.reset();
    sunTexture_.reset();
    seaTexture_.reset();
}

void BG01::loadTextures() {
    loadTexture(cloudTexture_, "bg01_clowd.png");
    loadTexture(sunTexture_, "bg01_sun.png");
    loadTexture(seaTexture_, services_.lowEffect ? "bg01_sea_low.png" : "bg01_sea.png");
    setFog(kFogLoad, 50.0f, 100.0f, kFogLinear, kFogNone, true);
}

void BG01::restart() {
    BGBase::restart();
    // Seeded before the clouds are reset, so that what they draw from the scenery generator
    // repeats at each restart.
    scenery().seed(235);
    restartScript();
    sea_.build(Vec3{-50, 0, 100}, Vec3{50, -20, 0}, kWhite, UvRect(0, 0, 1, 1));
    sky_.build(Vec3{-50, 20, 0}, Vec3{50, 0, 100}, kSkyColor, UvRect(0, 0, 0, 0));
    sunQuad_.setUV(UvRect(0, 0, 0.5f, 0.5f), false);
    flares_[0].setUV(UvRect(0.5f, 0, 1, 0.5f), false);
    flares_[1].setUV(UvRect(0, 0.5f, 0.5f, 1), false);
    flares_[2].setUV(UvRect(0.5f, 0.5f, 1, 1), false);
    clouds_.reset(Vec3{0, -3, 40});
    stepCamera();
    setProjection(kFovY, kAspect, kNear, 200);
}

int BG01::run(Corocont& c) {
    easeTo(kEye, 0, Vec3{0, -18, 0});
    easeTo(kAt, 0, Vec3{0, -36, 12});
    easeTo(kUp, 0, Vec3{0, 1, 0});
    easeTo(kEye, 540, Vec3{0, 0, 0});
    // The target arrives after 240 frames, the eye after 540. In between the eye is still below
    // the target, so the view tilts upwards before it levels out.
    easeTo(kAt, 240, Vec3{0, 0, 12});
    c.wait(80);
    playSound(kRiseSound, 0);
    // 80 + 460 = 540: the flight to the right starts just as the eye's rise ends.
    c.wait(460);
    addVelocity(kEye, 120, Vec3{0.1f, 0, 0});
    // Eye and target gain the same speed, so the viewing direction, and with it the sun's place on
    // screen, stays put.
    addVelocity(kAt, 120, Vec3{0.1f, 0, 0});
    c.wait(120);
    waitForRegister(c, 1);
    return 0;
}

void BG01::update() {
    applyFog();
    resumeScript();
    // Where the sun stands on screen follows from the direction the camera looks in.
    const Vec3 dir{at().x - eye().x, at().y - eye().y, at().z - eye().z};
    sunX_ = static_cast<int>(static_cast<double>(dir.x) / static_cast<double>(dir.z) * 192) + 360;
    sunY_ = static_cast<int>(static_cast<double>(dir.y) / static_cast<double>(dir.z) * 512) - 160;
    sunQuad_.setRect(Rect(sunX_ - 128, sunY_ - 128, 256, 256));
    // Fades the flares in while the sun's centre moves from 64 pixels above the screen's top edge
    // to 64 below it: sunY_ -64 gives 0, 0 gives 40, and 64 or more gives 80.
    flareAlpha_ = std::clamp((sunY_ + 64) * 80 / 128, 0, 80);
    // The flares lie on the line from the sun through the screen's centre; a negative size
    // mirrors the quad, which still shows with culling off.
    const int rx = sunX_ - 320;
    const int ry = sunY_ - 240;
    for (int i = 0; i < kFlares; ++i) {
        const int f = kFlareFactor[i];
        const int e = f * 128 / 100;
        flares_[i].setRect(Rect(rx * f / 100 + 320 - e / 2, ry * f / 100 + 240 - e / 2, e, e));
        flares_[i].setAlpha(flareAlpha_);
    }
    const float vx = velocity(kEye).x;
    clouds_.scroll(vx, sharedReg(0) < 1);
    // The sea mesh follows the camera, so only its texture can show movement. One texture spans
    // 100 units; dividing by 800 scrolls it at an eighth of the camera's speed.
    sea_.scrollUV(vx / 800, 0);
    stepCamera();
}

void BG01::draw() {
    applyFog();
    RenderDevice& d = device();
    const int b = brightness();
    d.setRenderState(RenderState::fogColor, Color(kFogDraw).scaleRgb(b).argb());
    sky_.setColor(Color(kSkyColor).scaleRgb(b));
    sea_.setColor(Color(kWhite).scaleRgb(b));

    applyTransforms();
    d.setRenderState(RenderState::alphaBlendEnable, 0);
    if (!services_.noFog) d.setRenderState(RenderState::fogEnable, 1);
    d.setVertexFormat(kFvfXyzDiffuseTex1);
    // Sea and sky travel with the camera.
    d.setTransform(TransformKind::world, translation(eye().x, 0, 0));
    d.setTexture(nullptr);
    sky_.draw(d);
    d.setTexture(seaTexture_.get());
    sea_.draw(d);
    d.setTransform(TransformKind::world, Matrix::identity());

    d.setRenderState(RenderState::fogEnable, 0);
    d.setRenderState(RenderState::alphaBlendEnable, 1);
    d.setTexture(cloudTexture_.get());
    clouds_.draw(d, b);

    d.setRenderState(RenderState::srcBlend, kBlendSrcAlpha);
    // Additive blending: sun and flares brighten what is behind them, so they come after sky, sea
    // and clouds. The usual destination factor is put back at the end.
    d.setRenderState(RenderState::destBlend, kBlendOne);
    d.setTexture(sunTexture_.get());
    d.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    sunQuad_.draw(d);
    for (const Quad& q : flares_) q.draw(d);
    d.setRenderState(RenderState::destBlend, kBlendInvSrcAlpha);
}

/*
 * Moves a night scene along with the camera and lets the script lift the view to the moon. Sky,
 * moon and floor follow the eye in x, so they do not run out, while the scrolled textures show the
 * motion. The water mesh is created once in the constructor and is not part of releaseTextures;
 * restart only resets it.
 */
#include "bg/bg05.h"

#include "core/game_error.h"
#include "platform/render/render_device.h"

namespace {

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kSky{255, 0, 0, 10};
constexpr Color kFloor{255, 92, 92, 92};
constexpr Color kFog{255, 0, 0, 0};

}  // namespace

BG05::BG05(const BgServices& services, BgFieldAccess* side0, BgFieldAccess* side1)
    : BGBase(services, side0, side1) {
    water_.create(device(), 32, 32, Vec3{100, 0, 100});
}

BG05::~BG05() { releaseTextures(); }

void BG05::releaseTextures() {
    waterTexture_.reset();
    moonTexture_.reset();
}

void BG05::loadTextures() {
    // The same files with LowEffect.
    loadTexture(waterTexture_, "bg05_water.png");
    loadTexture(moonTexture_, "bg05_moon.png");
    // Vertex fog: half black at distance 60, fully black at 100.
    setFog(kFog, 20.0f, 100.0f, kFogLinear, kFogNone, false);
}

void BG05::restart() {
    BGBase::restart();
    restartScript();
    // Reaches down to y -1 at depth 100, where the floor ends, so no gap opens between them.
    sky_.setCorners(Vec3{-50, 400, 100}, Vec3{50, -1, 100});
    sky_.setColor(kSky);
    sky_.setTexCoords(0, 0, 1, 1, false);
    moon_.setCorners(Vec3{-10, 95, 100}, Vec3{10, 75, 100});
    moon_.setColor(kWhite);
    moon_.setTexCoords(0, 0, 1, 1, false);
    water_.reset(Vec3{-50, 0, 0});
    floor_.setCorners(Vec3{-50, -1, 100}, Vec3{50, -1, 0});
    floor_.setColor(kFloor);
    floor_.setTexCoords(0, 0, 4, 4, false);
    stepCamera();
    setProjection(kFovY, kAspect, kNear, 1000);
}

int BG05::run(Corocont& c) {
    easeTo(kEye, 0, Vec3{0, 5, 0});
    easeTo(kAt, 0, Vec3{0, 5, 100});
    easeTo(kUp, 0, Vec3{0, 1, 0});
    rampVelocity(kEye, 120, Vec3{0.02f, 0, 0});
    rampVelocity(kAt, 120, Vec3{0.02f, 0, 0});
    waitForRegister(c, 1);
    // Target and eye each speed up, hold 0.4 for 100 frames and slow down, the eye 100 frames
    // later. Each climbs about 20.2 + 40 + 19.8 = 80 units, from 5 to 85, the height of the moon's
    // middle, and the eye ends about 40 units nearer.
    rampVelocity(kAt, 100, Vec3{0.02f, 0.4f, 0});
    c.wait(100);
    rampVelocity(kEye, 100, Vec3{0.02f, 0.4f, 0.2f});
    c.wait(100);
    rampVelocity(kAt, 100, Vec3{0.02f, 0, 0});
    c.wait(100);
    rampVelocity(kEye, 100, Vec3{0.02f, 0, 0});
    c.wait(100);
    return 0;
}

void BG05::update() {
    applyFog();
    resumeScript();
    const float vx = velocity(kEye).x;
    sky_.translate(Vec3{vx, 0, 0});
    moon_.translate(Vec3{vx, 0, 0});
    floor_.translate(Vec3{vx, 0, 0});
    floor_.scrollUV(vx / 10, 0);
    water_.simulate(Vec3{vx, 0, 0}, vx / 10, 0);
    stepCamera();
}

void BG05::draw() {
    applyFog();
    RenderDevice& d = device();
    const int b = brightness();
    moon_.setColor(Color(kWhite).scaleRgb(b));
    floor_.setColor(Color(kFloor).scaleRgb(b));
    sky_.setColor(Color(kSky).scaleRgb(b));

    applyTransforms();
    d.setRenderState(RenderState::alphaBlendEnable, 0);
    d.setVertexFormat(kFvfXyzDiffuseTex1);
    d.setTexture(nullptr);
    sky_.draw(d);
    d.setRenderState(RenderState::alphaBlendEnable, 1);
    d.setTexture(moonTexture_.get());
    // Source and destination are summed, so black texels add nothing; the usual blend is put back
    // afterwards because the water needs it.
    d.setRenderState(RenderState::srcBlend, kBlendOne);
    d.setRenderState(RenderState::destBlend, kBlendOne);
    moon_.draw(d);
    d.setRenderState(RenderState::srcBlend, kBlendSrcAlpha);
    d.setRenderState(RenderState::destBlend, kBlendInvSrcAlpha);
    d.setRenderState(RenderState::alphaBlendEnable, 0);
    // Switched on only now, since sky and moon start at the distance where the fog is complete and
    // would turn black.
    d.setRenderState(RenderState::fogEnable, 1);
    d.setTexture(waterTexture_.get());
    floor_.draw(d);
    d.setRenderState(RenderState::alphaBlendEnable, 1);
    // The result is kept so that the states are restored before a throw.
    const RenderResult r = water_.draw(d);
    d.setRenderState(RenderState::fogEnable, 0);
    d.setRenderState(RenderState::alphaBlendEnable, 1);
    // Only the device's late copy of the buffers can fail; the stage cannot go on without it.
    if (r == RenderResult::outOfVideoMemory) {
        throw GameError("WaterMeshのバッファ作成に失敗しました。\n%s", resultName(r));
    }
}

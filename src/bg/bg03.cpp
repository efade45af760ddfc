/*
 * Steps and draws a scrolling scene whose thorn chips also touch the play fields. update resumes
 * the script, moves planes and textures by the eye's velocity and then steps the camera; draw
 * paints the scene, and drawOverlay puts the chips and the flash above it. hidden_ ties the parts
 * together: once the script sets it, the thorn layer and the chips are neither scrolled nor drawn,
 * and collideFields does nothing.
 */
#include "bg/bg03.h"

#include "platform/render/render_device.h"

namespace {

constexpr Color kWhite{255, 255, 255, 255};
constexpr const char* kMapName = "map03.fmf";

}  // namespace

BG03::BG03(const BgServices& services, BgFieldAccess* side0, BgFieldAccess* side1)
    : BGBase(services, side0, side1) {
    const std::vector<uint8_t> map = readFile(kMapName);
    chips_.load(kMapName, map.data(), map.size());
    shots_.reserve(256);
}

BG03::~BG03() { releaseTextures(); }

void BG03::releaseTextures() {
    groundTexture_.reset();
    backTexture_.reset();
    thornTexture_.reset();
    chipTexture_.reset();
}

void BG03::loadTextures() {
    const bool low = services_.lowEffect;
    // A slot that already holds a texture is kept, so a change of lowEffect shows only after
    // releaseTextures.
    loadTexture(groundTexture_, low ? "bg03_ground_low.png" : "bg03_ground.png");
    loadTexture(backTexture_, "bg03_back.png");
    loadTexture(thornTexture_, low ? "bg03_ibara_low.png" : "bg03_ibara.png");
    loadTexture(chipTexture_, "bg03_chip.png");
}

void BG03::restart() {
    BGBase::restart();
    // Runs the script to its first wait, which places the camera that stepCamera below turns into
    // a view.
    restartScript();
    hidden_ = 0;
    flash_.hide();
    flash_.setRect(Rect(0, 0, 640, 480));
    flash_.setColor(kWhite);
    ground_.setCorners(Vec3{-100, 0, 200}, Vec3{100, 0, 0});
    ground_.setUV(UvRect::fromPixels(512, 0, 0, 1024, 1024), false);
    ground_.setColor(kWhite);
    back_.setCorners(Vec3{-100, 100, 200}, Vec3{100, 0, 200});
    back_.setUV(UvRect::fromPixels(512, 0, 0, 512, 344), false);
    back_.setColor(kWhite);
    // At the wall's depth and from y 4 down to -2, so it covers the line where wall and ground
    // meet.
    band_.setCorners(Vec3{-100, 4, 200}, Vec3{100, -2, 200});
    band_.setUV(UvRect::fromPixels(512, 0, 360, 512, 64), false);
    band_.setColor(kWhite);
    thorns_.setRect(Rect(0, 0, 640, 480));
    thorns_.setUV(UvRect::fromPixels(512, 0, 0, 1280, 960), false);
    thorns_.setColor(kWhite);
    chips_.resetDefault();
    stepCamera();
    setProjection(kFovY, kAspect, kNear, 1000);
}

int BG03::run(Corocont& c) {
    easeTo(kEye, 0, Vec3{0, 40, 0});
    easeTo(kAt, 0, Vec3{0, 40, 100});
    easeTo(kUp, 0, Vec3{0, 1, 0});
    rampVelocity(kEye, 0, Vec3{0.02f, 0, 0});
    rampVelocity(kAt, 0, Vec3{0.02f, 0, 0});
    waitForRegister(c, 1);
    flash_.setAlpha(0);
    flash_.show();
    for (int i = 0; i <= 60; ++i) {
        // Integer steps: 0 at i = 0, 127 at 30 and 255 at 60, so the ramp ends fully white.
        flash_.setAlpha(i * 255 / 60);
        c.yield();
    }
    // Set while the flash is opaque, so the thorns are not seen to vanish.
    hidden_ = 1;
    c.wait(60);
    for (int j = 0; j <= 120; ++j) {
        flash_.setAlpha((120 - j) * 255 / 120);
        c.yield();
    }
    flash_.hide();
    // Eye and target get the same velocity, so the view stays level while it sinks. Speeding up
    // covers about 19.36 units and slowing down 19.04, which brings the height from 40 to about
    // 1.6, just above the ground at 0.
    rampVelocity(kEye, 120, Vec3{0.04f, -0.32f, 0});
    rampVelocity(kAt, 120, Vec3{0.04f, -0.32f, 0});
    c.wait(120);
    rampVelocity(kEye, 120, Vec3{0.04f, 0, 0});
    rampVelocity(kAt, 120, Vec3{0.04f, 0, 0});
    c.wait(120);
    return 0;
}

void BG03::update() {
    const Fixed jump = sharedReg(1);
    if (jump > 0) {
        // At the starting speed the chips scroll 0.02 * 80 = 1.6 a frame, so a register value of
        // 100 becomes 160. Clearing the register makes the jump happen once.
        chips_.reset(jump.toFloat() * 1.6f, 48);
        setSharedReg(1, Fixed::fromInt(0));
    }
    resumeScript();
    const float vx = velocity(kEye).x;
    const float vy = velocity(kEye).y;
    ground_.translate(Vec3{vx, 0, 0});
    back_.translate(Vec3{vx, 0, 0});
    band_.translate(Vec3{vx, 0, 0});
    // The planes travel with the camera and only their textures slide; the smaller divisor makes
    // the ground pass faster than the band and the wall.
    ground_.scrollUV(vx / 80, 0);
    back_.scrollUV(vx / 160, 0);
    band_.scrollUV(vx / 140, 0);
    if (hidden_ == 0) {
        thorns_.scrollUV(vx / 8, -vy / 8);
        chips_.scroll(vx * 80, vy * 80);
    }
    stepCamera();
}

void BG03::draw() {
    RenderDevice& d = device();
    const Color white = Color(kWhite).scaleRgb(brightness());
    ground_.setColor(white);
    back_.setColor(white);
    band_.setColor(white);

    applyTransforms();
    d.setRenderState(RenderState::alphaBlendEnable, 0);
    d.setVertexFormat(kFvfXyzDiffuseTex1);
    d.setTexture(groundTexture_.get());
    ground_.draw(d);
    d.setTexture(backTexture_.get());
    back_.draw(d);
    d.setRenderState(RenderState::alphaBlendEnable, 1);
    band_.draw(d);

    d.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    if (hidden_ == 0) {
        thorns_.setColor(white);
        d.setTexture(thornTexture_.get());
        thorns_.draw(d);
    }
}

void BG03::drawOverlay() {
    RenderDevice& d = device();
    if (hidden_ == 0) {
        d.setVertexFormat(kFvfXyzRhwDiffuseTex1);
        d.setTexture(chipTexture_.get());
        chips_.draw(d);
    }
    // The flash is a plain colour and goes last, over the chips as well.
    d.setTexture(nullptr);
    if (flash_.visible()) {
        d.setVertexFormat(kFvfXyzRhwDiffuseTex1);
        flash_.draw(d);
    }
}

void BG03::hashState(StateHash& h) const {
    BGBase::hashState(h);
    h.add(static_cast<int32_t>(hidden_));
    chips_.hashState(h);
}

void BG03::collideFields() {
    if (hidden_ == 1) return;
    if (side0_ != nullptr) collideSide(*side0_);
    if (side1_ != nullptr) collideSide(*side1_);
}

void BG03::collideSide(BgFieldAccess& side) {
    if (side.playerHitPoints() > 0 && !side.playerInvincible() &&
        chips_.hitTest(side.playerX(), side.playerY())) {
        side.hitPlayer(1);
    }
    // A copy, so shots ending on the way do not disturb the walk.
    side.copyPlayerShots(shots_);
    for (const BgShot& s : shots_) {
        if (chips_.hitTest(s.x, s.y)) {
            side.killShot(s.handle, kShotKillType, kShotKillSize, true, true);
        }
    }
}

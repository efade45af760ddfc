/*
 * Keeps a camera of eye, target and up vectors, each with its own velocity, acceleration and frame
 * counters, and runs the coroutine script that steers it. A stage's update resumes the script, the
 * script sets ramps, and stepCamera carries them out a frame at a time and rebuilds the view. Fog
 * values wait in fog_ until applyFog hands them to the device.
 */
#include "bg/bg_base.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/game_error.h"
#include "platform/render/png_codec.h"
#include "platform/render/render_device.h"

namespace {

float& component(Vec3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
uint32_t bitsOf(const Vec3& v, int k) {
    return std::bit_cast<uint32_t>(k == 0 ? v.x : (k == 1 ? v.y : v.z));
}

Vec3 minus(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 times(const Vec3& a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
// A vector divided by n is multiplied by 1/n, as the matrix library does it.
Vec3 over(const Vec3& a, float n) { return times(a, 1.0f / n); }

constexpr int kFullLoad = 76800;       // a quarter of the screen
constexpr int kLargestLoad = 8421504;  // INT32_MAX / 255

}  // namespace

BGBase::BGBase(const BgServices& services, BgFieldAccess* side0, BgFieldAccess* side1)
    : services_(services), side0_(side0), side1_(side1) {}

BGBase::~BGBase() = default;

// Brightness is carried over, and old accelerations move nothing while the counters are 0.
void BGBase::restart() {
    camera_[kEye] = Vec3{0, 0, 0};
    camera_[kAt] = Vec3{0, 0, 0};
    camera_[kUp] = Vec3{0, 1, 0};
    for (auto& row : counters_) {
        for (int& c : row) c = 0;
    }
    for (Vec3& v : velocity_) v = Vec3{0, 0, 0};
}

void BGBase::stepCamera() {
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (counters_[i][k] != 0) {
                --counters_[i][k];
                // Velocity changes before the position uses it, so a ramp from 0 to 0.02 over 120
                // frames covers 0.02 * 121 / 2 = 1.21 units. At counter 0 the last velocity stays
                // and the vector coasts on.
                component(velocity_[i], k) += component(acceleration_[i], k);
            }
            component(camera_[i], k) += component(velocity_[i], k);
        }
    }
    view_ = lookAtLH(camera_[kEye], camera_[kAt], camera_[kUp]);
}

void BGBase::hashState(StateHash& h) const {
    // floats by their bits: two builds that round differently must not hash alike
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            h.add(bitsOf(camera_[i], k));
            h.add(bitsOf(velocity_[i], k));
            h.add(bitsOf(acceleration_[i], k));
            h.add(static_cast<int32_t>(counters_[i][k]));
        }
    }
}

void BGBase::setProjection(float fovY, float aspect, float zNear, float zFar) {
    projection_ = perspectiveFovLH(fovY, aspect, zNear, zFar);
}

void BGBase::applyTransforms() {
    device().setTransform(TransformKind::projection, projection_);
    device().setTransform(TransformKind::view, view_);
}

void BGBase::rampVelocity(int vector, int frames, const Vec3& target) {
    for (int& c : counters_[vector]) c = frames;
    if (frames > 0) {
        // Starts from the present velocity, so a new ramp can take over from an unfinished one
        // without a jump.
        acceleration_[vector] = over(minus(target, velocity_[vector]), static_cast<float>(frames));
    } else {
        velocity_[vector] = target;
    }
}

// What is left of a running ramp is dropped, and delta counts from the velocity reached so far.
void BGBase::addVelocity(int vector, int frames, const Vec3& delta) {
    for (int& c : counters_[vector]) c = frames;
    if (frames > 0) {
        acceleration_[vector] = over(delta, static_cast<float>(frames));
    } else {
        Vec3& v = velocity_[vector];
        v = Vec3{v.x + delta.x, v.y + delta.y, v.z + delta.z};
    }
}

void BGBase::easeTo(int vector, int frames, const Vec3& target) {
    for (int& c : counters_[vector]) c = frames;
    if (frames <= 0) {
        // Velocity is left alone here, so the next stepCamera still adds it.
        camera_[vector] = target;
        return;
    }
    const Vec3 d = minus(target, camera_[vector]);
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Already there; going on would divide by a length of 0.
    if (len == 0) {
        velocity_[vector] = Vec3{0, 0, 0};
        acceleration_[vector] = Vec3{0, 0, 0};
        return;
    }
    // Starts at 2d/n and slows by 2d/n^2 a step: at rest after n steps, d/n short.
    const float n = static_cast<float>(frames);
    // With a distance of 10 and n = 10 the speed starts at 2 and falls by 0.2; stepCamera then
    // adds 1.8, 1.6 and so on down to 0, 9 in all.
    const float speed = 2 * len / n;
    const Vec3 v = over(times(d, speed), len);
    velocity_[vector] = v;
    acceleration_[vector] = over(over(times(d, -speed), len), n);
}

Fixed BGBase::sharedReg(int i) const { return side1_->sharedReg(i); }

void BGBase::setSharedReg(int i, Fixed v) { side1_->setSharedReg(i, v); }

void BGBase::dimByLoad(int load) {
    // load * 255 wraps past this load and would turn the darkest screen to full brightness;
    // heavier loads count as this one, lighter ones are computed exactly as before.
    const int capped = load > kLargestLoad ? kLargestLoad : load;
    // No load gives 255 and a full load 0. The floor is applied to the result, not here, so a
    // still heavier load dims faster: from 255, the first step is about 4 at full load and 8 at
    // twice that.
    const int target = 255 - capped * 255 / kFullLoad;
    Fixed b = Fixed::fromInt(brightness_);
    b += (Fixed::fromInt(target) - b) / 64;
    int next = b.toInt();
    if (next > kMaxBrightness) next = kMaxBrightness;
    if (next < kMinBrightness) next = kMinBrightness;
    brightness_ = next;
}

// The first leg sets the starting camera, so the caller must have cleared the old one before this
// and step the camera afterwards.
void BGBase::restartScript() {
    script_.setTask([this](Corocont& c) { return run(c); });
    script_.resume();
}

// Tests before it yields, so a register already at k or beyond costs no frame.
void BGBase::waitForRegister(Corocont& c, int k) {
    while (sharedReg(0) < k) c.yield();
}

std::vector<uint8_t> BGBase::readFile(const char* name) {
    std::vector<uint8_t> bytes;
    // An empty file counts as missing.
    if (services_.files == nullptr || !services_.files->load(name, bytes) || bytes.empty()) {
        throw GameError("%sのロードに失敗しました。", name);
    }
    return bytes;
}

void BGBase::loadTexture(std::unique_ptr<Texture>& slot, const char* name) {
    if (slot != nullptr) return;
    const std::vector<uint8_t> bytes = readFile(name);
    const RenderResult r =
        textureFromPng(device(), bytes.data(), bytes.size(), services_.textureFormat, slot);
    if (failed(r) || slot == nullptr) {
        // The slot is left empty after a failure, so a later call tries again.
        slot.reset();
        throw GameError("%sからのテクスチャ作成に失敗しました\n%s", name,
                        resultName(failed(r) ? r : RenderResult::fail));
    }
}

void BGBase::setFog(Color color, float start, float end, uint32_t vertexMode, uint32_t tableMode,
                    bool setRangeFog) {
    fog_ = FogStates{color, start, end, vertexMode, tableMode, setRangeFog};
    fogPending_ = true;
}

void BGBase::applyFog() {
    if (!fogPending_) return;
    // Pending values are written once, so states set on the device later, such as stage 4's
    // receding fog, are not overwritten.
    fogPending_ = false;
    RenderDevice& d = device();
    d.setRenderState(RenderState::fogColor, fog_.color.argb());
    d.setRenderState(RenderState::fogStart, floatBits(fog_.start));
    d.setRenderState(RenderState::fogEnd, floatBits(fog_.end));
    d.setRenderState(RenderState::fogVertexMode, fog_.vertexMode);
    d.setRenderState(RenderState::fogTableMode, fog_.tableMode);
    if (fog_.setRangeFog) d.setRenderState(RenderState::rangeFogEnable, 0);
}

void BGBase::playSound(int index, int pan) {
    if (services_.playSound) services_.playSound(index, pan);
}

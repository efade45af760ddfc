/*
 * Plays a timed sequence as a small state machine over two quads: a backdrop, and a text strip
 * that the logo and the text lines share. Each update() scrolls the backdrop, looks for a skip,
 * runs step() for the current state and then advances count_, the clock that the fades and waits
 * are computed from. draw() changes nothing; it issues the quads with the sheet that
 * onResetDevice() fills.
 */
#include "scenes/scene_opening.h"

#include "core/geometry.h"
#include "input/input_system.h"
#include "platform/render/render_device.h"
#include "scenes/scene_host.h"

namespace {

constexpr int kTextureSize = 1024;
constexpr Rect kScreen(0, 0, 640, 480);
constexpr Rect kLogoScreen(176, 208, 320, 80);
constexpr Rect kLogoCell(0, 512, 320, 80);
constexpr Rect kLineScreen(0, 216, 640, 48);
constexpr int kLineTop = 604;
constexpr int kLineHeight = 48;
constexpr int kLineFrames = 270;

UvRect cell(const Rect& r) { return UvRect::fromRect(kTextureSize, r); }

UvRect lineCell(int line) {
    return UvRect::fromPixels(kTextureSize, 0, kLineTop + kLineHeight * line, 640, kLineHeight);
}

}  // namespace

SceneOpening::SceneOpening(SceneHost& sceneHost) : host(sceneHost) {
    backdrop_.setRect(kScreen);
    backdrop_.setColor(Color(255, 0, 0, 0));
    backdrop_.setUV(cell(kScreen), false);
    textStrip_.setColor(Color(0, 255, 255, 255));
    textStrip_.hide();
}

void SceneOpening::onResetDevice() {
    host.loadImageInto(host.sharedTexture(kSceneTexture), Rect(0, 0, 1024, 1024), "backOP.png");
}

void SceneOpening::draw() {
    RenderDevice& device = host.renderDevice();
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    device.setTexture(host.sharedTexture(kSceneTexture));
    backdrop_.draw(device);
    textStrip_.draw(device);
}

void SceneOpening::setBackdropBrightness(int v) { backdrop_.setColor(Color(255, v, v, v)); }

void SceneOpening::showLine(int line) {
    textStrip_.setRect(kLineScreen);
    textStrip_.setUV(lineCell(line), false);
}

bool SceneOpening::update() {
    // The window moves one pixel every four updates. From the reset in state 3 to the end of state
    // 6 is about 1050 updates, or 262 pixels, so its right edge stays near 902, inside the
    // 1024-pixel sheet.
    backdrop_.setUV(UvRect::fromPixels(kTextureSize, scrollFrame_ / 4, 0, 640, 480), false);
    scrollFrame_ += 1;

    const InputSystem& input = host.input();
    if (input.player(0).isState(kButtonShot, InputState::Pressed) ||
        input.player(1).isState(kButtonShot, InputState::Pressed)) {
        backdrop_.setColor(Color(255, 0, 0, 0));
        textStrip_.setAlpha(0);
        state_ = kSkipped;
        count_ = 0;
    }
    step();
    count_ += 1;
    return true;
}

void SceneOpening::step() {
    switch (state_) {
        case 0:
            textStrip_.setRect(kLogoScreen);
            textStrip_.setUV(cell(kLogoCell), false);
            textStrip_.show();
            state_ = 1;
            break;
        case 1:
            textStrip_.setAlpha(count_ * 255 / 30);
            if (count_ >= 30) {
                state_ = 2;
                count_ = 0;
            }
            break;
        case 2:
            if (count_ >= 90) {
                state_ = 3;
                count_ = 0;
            }
            break;
        case 3:
            if (count_ <= 20) {
                textStrip_.setAlpha((20 - count_) * 255 / 20);
            }
            if (count_ >= 90) {
                state_ = 4;
                count_ = 0;
                // The backdrop is still black here, so the jump back to the start cannot be seen.
                scrollFrame_ = 0;
            }
            break;
        case 4:
            if (count_ <= 60) {
                setBackdropBrightness(count_ * 255 / 60);
            }
            if (count_ >= 120) {
                showLine(0);
                state_ = 5;
                count_ = 0;
            }
            break;
        case 5: {
            // Each line fades in over c 1 to 30, holds, fades out over 151 to 180 and stays
            // transparent until the next multiple of 270, where its cell is swapped unseen.
            int c = count_ % kLineFrames;
            if (c == 0) {
                textStrip_.setUV(lineCell(count_ / kLineFrames), false);
            } else if (c <= 30) {
                textStrip_.setAlpha(c * 255 / 30);
            } else if (c >= 151 && c <= 180) {
                textStrip_.setAlpha((180 - c) * 255 / 30);
            }
            if (count_ >= 810) {
                state_ = 6;
                count_ = 0;
            }
            break;
        }
        case 6:
            if (count_ <= 60) {
                setBackdropBrightness((60 - count_) * 255 / 60);
            }
            if (count_ >= 120) {
                showLine(0);
                state_ = kAskTitle;
                count_ = 0;
            }
            break;
        case kSkipped:
            if (count_ >= 60) {
                state_ = kAskTitle;
                count_ = 0;
            }
            break;
        case kAskTitle:
            host.changeScene(1, false);
            // kDone has no case in the switch, so the scene change is not requested again on later
            // updates.
            state_ = kDone;
            break;
        default:
            break;
    }
}

void SceneOpening::hashState(StateHash& hash) const {
    hash.addInt(state_);
    hash.addInt(count_);
    hash.addInt(scrollFrame_);
}

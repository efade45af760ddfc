/*
 * Runs a circle made of three quads sharing one centre through a timed life: grow, open, hold,
 * fade, end. After set arms it, each update advances one frame and works out radius, tilt and
 * alpha, from which placeQuads writes the vertices that draw hands to the device. contains depends
 * on the centre and radius left by the latest update, so the circle must be updated before it is
 * asked about a new position.
 */
#include "field/magic_circle.h"

#include "core/trig.h"
#include "field/state_hash.h"

namespace {

// Degrees per frame of each quad, one row per character.
constexpr std::array<std::array<Fixed, 3>, MagicCircle::kCharacters> kSpinSpeed{{
    {Fixed::fromRaw(-2048), Fixed::fromRaw(1228), Fixed::fromRaw(3686)},
    {Fixed::fromRaw(-1024), Fixed::fromRaw(1740), Fixed::fromRaw(0)},
    {Fixed::fromRaw(716), Fixed::fromRaw(1945), Fixed::fromRaw(1331)},
    {Fixed::fromRaw(-1740), Fixed::fromRaw(4096), Fixed::fromRaw(0)},
    {Fixed::fromRaw(-1228), Fixed::fromRaw(4403), Fixed::fromRaw(-4096)},
    {Fixed::fromRaw(819), Fixed::fromRaw(-5734), Fixed::fromRaw(2150)},
    {Fixed::fromRaw(0), Fixed::fromRaw(0), Fixed::fromRaw(0)},
}};

// Integer division that gives 0 for a zero divisor instead of trapping.
int divOrZero(int a, int b) { return b == 0 ? 0 : fxm::divInt(a, b); }

}  // namespace

MagicCircle::MagicCircle(RenderDevice* device) : device_(device) {
    for (int i = 0; i < 3; ++i) {
        const float q = 0.5f * static_cast<float>(i % 2);
        const float r = 0.5f * static_cast<float>(i / 2);
        Quad& quad = quads_[static_cast<size_t>(i)];
        quad.setUV(UvRect(q, r, q + 0.5f, r + 0.5f), false);
        quad.setColor(Color(0, 255, 255, 255));
    }
}

// A character outside the table takes the last row, which does not spin. Called during hold or
// fade, this grows the circle again from radius 0; called while opening, the new radius applies at
// full size from the next update.
void MagicCircle::set(int character, int radius, int growFrames, int holdFrames) {
    chara_ = (character >= 0 && character < kCharacters) ? character : kCharacters - 1;
    radius_ = Fixed::fromInt(radius);
    growFrames_ = growFrames;
    holdFrames_ = holdFrames;
    // While opening it only restarts the opening.
    if (stage_ != kOpen) stage_ = kSet;
    counter_ = 0;
    finished_ = false;
}

void MagicCircle::start() {
    finished_ = true;
    counter_ = 0;
    currentRadius_ = Fixed{};
    // At rest, so the next set always grows from nothing.
    stage_ = kEnd;
}

// Does nothing once finished. The fade runs at the full radius_ even when growth was cut short,
// and a second call during the fade starts it over.
void MagicCircle::stop() {
    if (finished_) return;
    stage_ = kFade;
    counter_ = 0;
}

bool MagicCircle::update(Fixed x, Fixed y) {
    centreX_ = x;
    centreY_ = y;
    if (finished_) return true;
    const int g = growFrames_;
    // The starting tilt depends on height: at y 240 it is 90 - 15 = 75 degrees.
    const int base = 90 - divOrZero(fxm::mulInt(centreY_.toInt(), 30), 480);
    int tilt = base;
    int alpha = 0;
    ++counter_;
    switch (stage_) {
        case kSet:
            stage_ = kGrow;
            // The counter was already advanced above, so it goes back to 0 and the first frame
            // after set has radius and alpha 0.
            counter_ = 0;
            currentRadius_ = Fixed{};
            [[fallthrough]];
        case kGrow:
            // With radius 100 and g 20, frame 5 gives radius 25 and alpha 32. A zero g skips the
            // division and moves on to opening at once.
            currentRadius_ = g == 0 ? Fixed{} : radius_ * counter_ / g;
            alpha = divOrZero(fxm::mulInt(counter_, 128), g);
            if (counter_ >= g) stage_ = kOpen, counter_ = 0;
            break;
        case kOpen:
            currentRadius_ = radius_;
            alpha = 128;
            // Lowers the tilt by 80 degrees over g frames, so 75 ends at -5, close to the
            // unsquashed 0 of the hold.
            tilt = base - divOrZero(fxm::mulInt(counter_, 80), g);
            if (counter_ >= g) stage_ = kHold, counter_ = 0;
            break;
        case kHold:
            currentRadius_ = radius_;
            alpha = 128;
            tilt = 0;
            if (counter_ >= holdFrames_) stage_ = kFade, counter_ = 0;
            break;
        case kFade:
            currentRadius_ = radius_;
            alpha = divOrZero(fxm::mulInt(fxm::sub(g, counter_), 128), g);
            tilt = 0;
            // This last fade frame still returns false; the next update takes the default case,
            // zeroes the radius and reports the end.
            if (counter_ >= g) stage_ = kEnd, counter_ = 0;
            break;
        default:
            currentRadius_ = Fixed{};
            finished_ = true;
            return true;
    }
    alpha_ = alpha;
    placeQuads(tilt);
    return false;
}

// The quarter turn makes the squash vertical on screen. With radius 100, tilt 60 and spin 0,
// vertex 0 lands about 100 left of the centre and 50 below it.
void MagicCircle::placeQuads(int tilt) {
    const Fixed squash = fixedCos(normalizeAngle(Fixed::fromInt(tilt)));
    const Fixed r = currentRadius_;
    const std::array<Fixed, 3>& speed = kSpinSpeed[static_cast<size_t>(chara_)];
    for (size_t i = 0; i < 3; ++i) {
        spin_[i] = normalizeAngle(spin_[i] + speed[i]);
        const Fixed c = fixedCos(spin_[i]);
        const Fixed s = fixedSin(spin_[i]);
        // The square's corners (-r, -r) and (-r, r), turned by the spin, squashed across,
        // then turned a quarter back.
        Fixed ax = c * -r - s * -r, ay = s * -r + c * -r;
        Fixed bx = c * -r - s * r, by = s * -r + c * r;
        ax *= squash;
        bx *= squash;
        const Fixed tx = ay, ty = -ax;
        const Fixed ux = by, uy = -bx;
        Quad& q = quads_[i];
        // Two corners are enough: vertices 3 and 2 mirror 0 and 1 through the centre.
        q.vertex(0)->x = (centreX_ + tx).toFloat(), q.vertex(0)->y = (centreY_ + ty).toFloat();
        q.vertex(3)->x = (centreX_ - tx).toFloat(), q.vertex(3)->y = (centreY_ - ty).toFloat();
        q.vertex(1)->x = (centreX_ + ux).toFloat(), q.vertex(1)->y = (centreY_ + uy).toFloat();
        q.vertex(2)->x = (centreX_ - ux).toFloat(), q.vertex(2)->y = (centreY_ - uy).toFloat();
        q.setAlpha(alpha_);
    }
}

void MagicCircle::draw() {
    if (device_ == nullptr) return;
    for (const Quad& q : quads_) q.draw(*device_);
}

// Tests the untilted circle, whatever squash is drawn; at radius 0 even the centre is outside.
bool MagicCircle::contains(Fixed x, Fixed y) const {
    const Fixed dx = x - centreX_;
    const Fixed dy = y - centreY_;
    return dx * dx + dy * dy < currentRadius_ * currentRadius_;
}

// alpha_ and the vertices are left out, since update derives them from the values added here.
void MagicCircle::hashState(StateHash& h) const {
    h.add(finished_);
    h.add(chara_);
    h.add(radius_);
    h.add(growFrames_);
    h.add(holdFrames_);
    h.add(counter_);
    h.add(stage_);
    h.add(centreX_);
    h.add(centreY_);
    h.add(currentRadius_);
    for (Fixed s : spin_) h.add(s);
}

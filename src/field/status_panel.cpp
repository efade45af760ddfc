/*
 * Keeps one side's score, chain, stock and charge as plain counters and shows them through sprites
 * and texts built once in the constructor. update() advances the counters in a fixed order: chain
 * payout, score roll, stock award, marks, charge, then the fade. The printed score and the stock
 * award both follow the rolling shown_, and awardBase_ remembers how much of it has been counted.
 * Both bars are Gauges, whose percent shows only after the next fill. draw() picks the parts by
 * mode, and hashState() hands the counters to the digest.
 */
#include "field/status_panel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "field/play_field.h"
#include "field/state_hash.h"
#include "gfx/ui_cells.h"

namespace {

constexpr int kFontTexture = 512;
constexpr int kSoundGaugeFull = 27;
constexpr int kSoundGaugeLevel = 64;
constexpr int kRowGaugeBurst = 282;
// The name bar is mirrored on side 1 with the rest of the frame, so the side-1 name reads
// mirrored; kept as the panel has always drawn it.
constexpr bool kNameBarFlipped = true;

UvRect cellUv(const Rect& r) { return UvRect::fromRect(kFontTexture, r); }

// An empty place: the mark is not drawn at all rather than cut from cells the picture may use.
bool isMate(int t) { return t >= 0 && t <= 3; }

}  // namespace

// Cuts the quad and its texture by the same share, so the bar is uncovered rather than squeezed:
// at 50 percent a 100-pixel bar spans 50 pixels and half of full_. x() is the fixed end here, not
// the centre, so updateVertices() must not follow: it would lay the corners around x().
void Gauge::fill(Fixed direction) {
    const Fixed len = width() * percent_ / 100;
    const float part = (percent_ / 100).toFloat();
    const float span = full_.right - full_.left;
    Fixed left, right;
    float uLeft, uRight;
    if (direction == 0) {
        left = x();
        right = x() + len;
        uLeft = full_.left;
        uRight = full_.left + span * part;
    } else {
        left = x() - len;
        right = x();
        uLeft = full_.right - span * part;
        uRight = full_.right;
    }
    if (flip_) std::swap(uLeft, uRight);
    const Fixed hh = height() / 2;
    const float top = (y() - hh).toFloat();
    const float bottom = (y() + hh).toFloat();
    const float l = left.toFloat();
    const float r = right.toFloat();
    QuadVertex* v0 = vertex(0);
    QuadVertex* v1 = vertex(1);
    QuadVertex* v2 = vertex(2);
    QuadVertex* v3 = vertex(3);
    v0->x = l, v0->y = top, v0->u = uLeft, v0->v = full_.top;
    v1->x = l, v1->y = bottom, v1->u = uLeft, v1->v = full_.bottom;
    v2->x = r, v2->y = top, v2->u = uRight, v2->v = full_.top;
    v3->x = r, v3->y = bottom, v3->u = uRight, v3->v = full_.bottom;
}

StatusPanel::StatusPanel(SpriteBatch* batch, int originX, int originY, int side)
    : DrawObject(batch),
      side_(side == 1 ? 1 : 0),
      originX_(side == 1 ? -originX : originX),
      originY_(originY) {
    namespace hud = ui::hud;
    emblem_ = part(hud::kEmblem, 24, 24, 24, true);
    smallFrame_ = part(hud::kSmallFrame, 48, 48, 45, true);
    frameBar_ = part(hud::kFrameBar, 167, 167, 46, true);
    // setSize() only stores the size; the vertices keep the cell's own size until
    // updateVertices().
    frameBar_->setSize(Fixed::fromInt(226), Fixed::fromInt(16));
    frameBar_->updateVertices();
    nameBar_ = part(hud::nameBar(0), 86, 86, 12, kNameBarFlipped);
    for (int i = 0; i < kLifeIcons; ++i) {
        lifeIcons_[i] = part(hud::lifeIcon(i), 64 + 16 * i, 64 + 16 * i, 32, true);
    }
    firstMark_ = part(hud::firstMateMark(0), 25, 25, 24, false);
    secondMark_ = part(hud::secondMateMark(0), 48, 48, 44, false);

    // The three texts hold 8, 12 and 2 glyphs, which with thirteen sprites and two gauges make up
    // the 37 sprites the panel takes.
    scoreText_ = std::make_unique<SpriteText>(batch, 8, glyphCellMedium, true, -3);
    scoreText_->setPos(Fixed::fromInt(partX(side_ == 0 ? 224 : 226)),
                       Fixed::fromInt(originY_ + 32));
    chainText_ = std::make_unique<SpriteText>(batch, 12, glyphCellSmall, false, -6);
    chainText_->setPos(Fixed::fromInt(partX(side_ == 0 ? 234 : 216)),
                       Fixed::fromInt(originY_ + 54));
    stockText_ = std::make_unique<SpriteText>(batch, 2, glyphCellMedium, true, -3);
    stockText_->setPos(Fixed::fromInt(partX(side_ == 0 ? 29 : 20)), Fixed::fromInt(originY_ + 44));

    chainBar_ = std::make_unique<Gauge>(batch);
    // This bar fills rightwards on both sides, so side 1 needs its own offset: 4 + 176 gives 180
    // to 280, and |-636 + 276| gives 360 to 460, the mirrored span.
    chainBar_->setPos(Fixed::fromInt(partX(side_ == 0 ? 176 : 276)), Fixed::fromInt(originY_ + 62));
    chainBar_->setSize(Fixed::fromInt(100), Fixed::fromInt(2));
    chainBar_->setUvRect(cellUv(hud::kWhiteTexel), false);
    chainBar_->setColor(Color(0, 255, 255, 255));
    chainBar_->fillFromLeft();

    chargeBar_ = std::make_unique<Gauge>(batch);
    chargeBar_->setPos(Fixed::fromInt(partX(60)), Fixed::fromInt(originY_ + 45));
    chargeBar_->setSize(Fixed::fromInt(215), Fixed::fromInt(6));
    chargeBar_->setUvRect(cellUv(hud::chargeBar(2 * side_)), side_ == 1);
    chargeBar_->fill(Fixed::fromInt(side_ * 180));

    placeMarks();
    // Has to come last: it prints to the texts, empties both bars and sets the alpha of each part.
    reset(1);
}

StatusPanel::~StatusPanel() = default;

// With origins 4 and 636, dx 24 lands at 28 on side 0 and at |-636 + 24| = 612 on side 1, equally
// far from the edges of a 640-pixel screen.
int StatusPanel::partX(int dx) const { return std::abs(originX_ + dx); }

std::unique_ptr<Sprite> StatusPanel::part(const Rect& cell, int dx0, int dx1, int dy,
                                          bool flipped) {
    auto s = std::make_unique<Sprite>(batch());
    s->set(Fixed::fromInt(partX(side_ == 0 ? dx0 : dx1)), Fixed::fromInt(originY_ + dy),
           cell.width(), cell.height(), cellUv(cell), flipped && side_ == 1);
    return s;
}

// Lives, character and field are kept. shown_ is cleared before setStock(), which derives the
// award base from it.
void StatusPanel::reset(int mode) {
    mode_ = mode;
    alpha_ = 255;
    shown_ = 0;
    target_ = 0;
    markCounter_ = 0;
    maxChain_ = 0;
    resetChain();
    takeGauge();
    setMateMarks(-1, -1);
    setStock(0);
    // Matches no score that starts at 0, so the zeros are printed even if 0 was printed before.
    printedScore_ = -1;
    printScore();
    setAlpha(alpha_);
}

void StatusPanel::setCharacter(int c) {
    character_ = c;
    const bool valid = (c >= 0 && c <= 5) || (c >= 10 && c <= 15);
    // A number without a bar shows the first character's rather than rows below the bars.
    nameBar_->setUV(cellUv(ui::hud::nameBar(valid ? c : 0)), kNameBarFlipped && side_ == 1);
}

// Jumps without rolling and leaves awardBase_ alone, so outside mode 0 the next update() adjusts
// the stock by the multiples between, unless setStock() is called first.
void StatusPanel::setScore(int s) {
    shown_ = target_ = s;
    printScore();
}

void StatusPanel::setStock(int n) {
    // Not below 0 either: a continue's score of 0 under the old award base takes back more
    // multiples than a capped or spent stock holds, and the digits have no minus sign.
    stock_ = std::clamp(n, 0, kMaxStock);
    // Rounds down to a multiple of 3000: a shown score of 7400 gives 6000, and the next award
    // comes at 9000.
    awardBase_ = shown_ - shown_ % kStockScore;
    if (stock_ != printedStock_) {
        printedStock_ = stock_;
        stockText_->printf("%d", stock_);
    }
}

// chainCount_ is the multiplier in tenths and rests at 10, so the first kill shows x1.1. maxChain_
// is in the same unit.
void StatusPanel::addChain(int score) {
    ++chainCount_;
    maxChain_ = std::max(maxChain_, chainCount_);
    chainTotal_ += score;
    chainTimer_ = kChainFrames;
    chainText_->printf("+%d x%d.%d", chainTotal_, chainCount_ / 10, chainCount_ % 10);
}

void StatusPanel::resetChain() {
    chainCount_ = 10;
    chainTotal_ = 0;
    chainTimer_ = 0;
    chainText_->printf("%s", "");
    chainBar_->setPercent(Fixed{});
    chainBar_->fillFromLeft();
}

void StatusPanel::startGauge(int barRow, int maximum, int levels) {
    gaugeValue_ = Fixed{};
    gaugeMax_ = maximum;
    gaugeLevels_ = levels;
    gaugeKind_ = barRow % 2;
    const int row = (barRow >= 0 && barRow <= 3) ? barRow : 0;
    chargeBar_->setUvRect(cellUv(ui::hud::chargeBar(row)), side_ == 1);
}

// An empty bar has no width, so the fill direction does not matter here, even on side 1.
// gaugeValue_ stays until startGauge(); the zero maximum is what stops the charge.
int StatusPanel::takeGauge() {
    chargeBar_->setPercent(Fixed{});
    chargeBar_->fillFromLeft();
    gaugeMax_ = 0;
    return gaugeValue_.toInt();
}

void StatusPanel::setMateMarks(int first, int second) {
    marks_[0] = first;
    marks_[1] = second;
    if (isMate(first)) firstMark_->setUV(cellUv(ui::hud::firstMateMark(first)), false);
    if (isMate(second)) secondMark_->setUV(cellUv(ui::hud::secondMateMark(second)), false);
    markCounter_ = 0;
}

void StatusPanel::setAlpha(int a) {
    for (Sprite* s : {emblem_.get(), smallFrame_.get(), frameBar_.get(), nameBar_.get(),
                      firstMark_.get(), secondMark_.get()}) {
        s->setAlpha(a);
    }
    for (const auto& s : lifeIcons_) s->setAlpha(a);
    chainBar_->setAlpha(a);
    chargeBar_->setAlpha(a);
    scoreText_->setAlpha(a);
    chainText_->setAlpha(a);
    stockText_->setAlpha(a);
}

void StatusPanel::printScore() {
    if (shown_ == printedScore_) return;
    printedScore_ = shown_;
    scoreText_->printf("%08d", shown_);
}

// Over ten frames the first mark grows from 18 to 38 pixels while sliding from offset (48, 42) to
// (25, 24), so it seems to move up from the second place. The second grows there from 0 to 20.
void StatusPanel::placeMarks() {
    const int c = markCounter_;
    const int r = 10 - c;
    const int first = 40 * c / 10 / 2 + 18;
    firstMark_->setPos(Fixed::fromInt(std::abs(originX_ + 25 + r * 23 / 10)),
                       Fixed::fromInt(originY_ + 24 + r * 18 / 10));
    firstMark_->setSize(Fixed::fromInt(first), Fixed::fromInt(first));
    firstMark_->updateVertices();
    const int second = 20 * c / 10;
    secondMark_->setPos(Fixed::fromInt(std::abs(originX_ + 48 + r * 8 / 10)),
                        Fixed::fromInt(originY_ + 44 + r * 8 / 10));
    secondMark_->setSize(Fixed::fromInt(second), Fixed::fromInt(second));
    secondMark_->updateVertices();
}

void StatusPanel::update(int x1, int y1, int x2, int y2) {
    (void)x1;
    (void)x2;
    const int pan = (2 * side_ - 1) * 80;
    // The chain pays out once a second passes without a kill.
    if (chainTimer_ > 0) {
        --chainTimer_;
        if (chainTimer_ > 0) {
            chainBar_->setPercent(Fixed::fromInt(chainTimer_ * 100 / kChainFrames));
            chainBar_->fillFromLeft();
        } else {
            // Total times multiplier, widened so that the product cannot overflow before the
            // division: 500 at a count of 13 pays 650.
            target_ += static_cast<int>(static_cast<int64_t>(chainTotal_) * chainCount_ / 10);
            resetChain();
        }
    }
    if (shown_ < target_) {
        const int d = target_ - shown_;
        // Never overshoots and always moves: a gap of 1000 closes by 30 + 10, then by 32 a frame,
        // and a gap below 33 closes at once.
        shown_ += d / 33 + d % 33;
    }
    if (mode_ != 0) {
        // Counts the multiples of 3000 passed since awardBase_: stock 1, base 3000 and 9100 shown
        // give 3. setStock() then moves the base to 9000, so none counts twice; at the cap they
        // are lost.
        setStock(stock_ + (shown_ - shown_ % kStockScore - awardBase_) / kStockScore);
    }
    printScore();

    if (markCounter_ < 10) {
        ++markCounter_;
        placeMarks();
    }

    if (gaugeMax_ != 0) {
        if (gaugeValue_ < gaugeMax_) {
            // Zero without levels, or with more levels than the maximum; the test below then skips
            // the division.
            const int step = gaugeLevels_ != 0 ? gaugeMax_ / gaugeLevels_ : 0;
            const int before = gaugeValue_.toInt();
            // The constant gets the charge off zero; the share of its own value makes it speed up.
            gaugeValue_ += Fixed::fromRaw(307) + gaugeValue_ / 80;
            // Clamping ends the growth, so the full sound plays once. The last level ends here and
            // gives no burst.
            if (gaugeValue_ >= gaugeMax_) {
                gaugeValue_ = Fixed::fromInt(gaugeMax_);
                if (field_ != nullptr) field_->playSound(kSoundGaugeFull, pan);
            } else if (step != 0 && gaugeValue_.toInt() / step > before / step) {
                if (field_ != nullptr) {
                    field_->player()->attachEfc(0, kRowGaugeBurst, Fixed::fromInt(24),
                                                Fixed::fromInt(120),
                                                Fixed::fromInt(gaugeKind_ + 1));
                    field_->playSound(kSoundGaugeLevel, pan);
                }
            }
        }
        chargeBar_->setPercent(gaugeValue_ * 100 / gaugeMax_);
        chargeBar_->fill(Fixed::fromInt(side_ * 180));
    }

    // The nearer player in height sets the fade, whatever its x. With originY_ 4, a player at y 32
    // gives the lowest target, 106; from y 107 down the panel is opaque.
    const int d1 = std::abs(originY_ - y1 + 28) + 28;
    const int d2 = std::abs(originY_ - y2 + 28) + 28;
    const int target = 2 * std::min(d1, d2) + 50;
    // The + 1 makes the alpha rest 6 to 11 above a target it can reach: from 255 toward 106 it
    // stops at 117.
    alpha_ = std::min(255, alpha_ + (target - alpha_) / 6 + 1);
    setAlpha(alpha_);
}

void StatusPanel::draw() {
    if (isMate(marks_[0])) firstMark_->draw();
    if (isMate(marks_[1])) secondMark_->draw();
    nameBar_->draw();
    // setLives() sets no limit, so the clamp keeps the index inside the seven icons.
    for (int i = 0; i < std::clamp(lives_, 0, kLifeIcons); ++i) lifeIcons_[i]->draw();
    frameBar_->draw();
    smallFrame_->draw();
    emblem_->draw();
    chargeBar_->draw();
    if (mode_ != 0) {
        scoreText_->draw();
        chainBar_->draw();
        chainText_->draw();
    }
    if (mode_ == 2) stockText_->draw();
}

// Leaves out character_ and the printed values, which affect only the picture.
void StatusPanel::hashState(StateHash& h) const {
    h.add(mode_);
    h.add(lives_);
    h.add(stock_);
    h.add(awardBase_);
    h.add(shown_);
    h.add(target_);
    h.add(markCounter_);
    h.add(marks_[0]);
    h.add(marks_[1]);
    h.add(chainTotal_);
    h.add(chainTimer_);
    h.add(chainCount_);
    h.add(maxChain_);
    h.add(gaugeValue_);
    h.add(gaugeKind_);
    h.add(gaugeMax_);
    h.add(gaugeLevels_);
    h.add(alpha_);
}

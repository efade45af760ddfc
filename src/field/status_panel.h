// The heads-up display of one side along the top of the screen: character name, lives, the
// score rolling up, the chain being built, the charge gauge, the companions next in line and, in
// versus, the stock. The side's player drives it; the game scene updates it once a frame after
// the side's field. Its charge gauge is game state: the player's charge levels come from it.
#pragma once

#include <memory>

#include "core/fixed.h"
#include "core/geometry.h"
#include "field/field_parts.h"
#include "gfx/draw_object.h"
#include "gfx/sprite.h"
#include "gfx/sprite_text.h"

class PlayField;
class SpriteBatch;
class StateHash;

// A bar that shows part of its texture: from its x rightwards, or leftwards to it.
class Gauge : public Sprite {
public:
    using Sprite::Sprite;

    void setUvRect(const UvRect& full, bool flip) {
        full_ = full;
        flip_ = flip;
    }
    void setPercent(Fixed p) { percent_ = p; }
    Fixed percent() const { return percent_; }
    // direction 0 grows rightwards from x; any other value leftwards to x.
    void fill(Fixed direction);
    void fillFromLeft() { fill(Fixed{}); }

private:
    UvRect full_;
    bool flip_ = false;
    Fixed percent_{};
};

class StatusPanel final : public DrawObject, public IFieldPanel {
public:
    static constexpr int kLifeIcons = 7;
    static constexpr int kMaxStock = 9;
    static constexpr int kStockScore = 3000;
    static constexpr int kChainFrames = 60;

    // side 0 at origin (4, 4), side 1 at (636, 4); the parts take 37 sprites of the batch.
    StatusPanel(SpriteBatch* batch, int originX, int originY, int side);
    ~StatusPanel() override;

    // Draws its parts; the panel itself is what the batch holds.
    void draw() override;

    void reset(int mode);
    void setField(PlayField* field) override { field_ = field; }
    void setLives(int n) { lives_ = n; }
    // The unreduced character number: 10..15 show the second colours' name bars.
    void setCharacter(int c);
    void addScore(int n) { target_ += n; }
    void setScore(int s);
    // Kept within 0..9.
    void setStock(int n);
    void addChain(int score);
    void resetChain();
    void startGauge(int barRow, int maximum, int levels);
    int takeGauge();
    // -1 leaves a place empty.
    void setMateMarks(int first, int second);
    void setAlpha(int a);
    // Once a frame with the whole-pixel positions of the side-0 and side-1 players.
    void update(int x1, int y1, int x2, int y2);

    int targetScore() const { return target_; }
    int shownScore() const { return shown_; }
    int lives() const { return lives_; }
    int stock() const { return stock_; }
    int maxChain() const { return maxChain_; }
    int mode() const { return mode_; }
    int side() const { return side_; }
    int alpha() const { return alpha_; }
    int chainTotal() const { return chainTotal_; }
    int chainCount() const { return chainCount_; }
    int chainTimer() const { return chainTimer_; }
    // The running charge: its value and maximum (0: none runs).
    Fixed gaugeValue() const { return gaugeValue_; }
    int gaugeMaximum() const { return gaugeMax_; }
    int character() const { return character_; }
    int firstMark() const { return marks_[0]; }
    int secondMark() const { return marks_[1]; }

    // The parts, for tests and the panel picture.
    const SpriteText& scoreText() const { return *scoreText_; }
    const SpriteText& chainText() const { return *chainText_; }
    const SpriteText& stockText() const { return *stockText_; }
    const Gauge& chargeBar() const { return *chargeBar_; }
    const Gauge& chainBar() const { return *chainBar_; }
    const Sprite& firstMarkSprite() const { return *firstMark_; }
    const Sprite& nameBarSprite() const { return *nameBar_; }
    const Sprite& secondMarkSprite() const { return *secondMark_; }

    void hashState(StateHash& h) const;

private:
    // |x' + dx| with x' stored negated on side 1: the side-1 panel is the mirror image.
    int partX(int dx) const;
    std::unique_ptr<Sprite> part(const Rect& cell, int dx0, int dx1, int dy, bool flipped);
    void printScore();
    void placeMarks();

    int mode_ = 1;
    PlayField* field_ = nullptr;
    int side_;
    int originX_;
    int originY_;
    int lives_ = 0;
    int stock_ = 0;
    int awardBase_ = 0;
    int shown_ = 0;
    int target_ = 0;
    int markCounter_ = 0;
    int marks_[2] = {-1, -1};
    int character_ = 0;
    int chainTotal_ = 0;
    int chainTimer_ = 0;
    int chainCount_ = 10;
    int maxChain_ = 0;
    Fixed gaugeValue_{};
    int gaugeKind_ = 0;
    int gaugeMax_ = 0;
    int gaugeLevels_ = 0;
    int alpha_ = 255;
    // What the texts show now, so they are printed only when it changes.
    int printedScore_ = -1;
    int printedStock_ = -1;

    std::unique_ptr<Sprite> emblem_;
    std::unique_ptr<Sprite> smallFrame_;
    std::unique_ptr<Sprite> frameBar_;
    std::unique_ptr<Sprite> nameBar_;
    std::unique_ptr<Sprite> lifeIcons_[kLifeIcons];
    std::unique_ptr<Sprite> firstMark_;
    std::unique_ptr<Sprite> secondMark_;
    std::unique_ptr<SpriteText> scoreText_;
    std::unique_ptr<SpriteText> chainText_;
    std::unique_ptr<SpriteText> stockText_;
    std::unique_ptr<Gauge> chainBar_;
    std::unique_ptr<Gauge> chargeBar_;
};

// The ring of three spinning quads around a side's player that grows while seen edge-on, opens
// up to lie flat, holds and fades; while it runs around a steered player the other side's
// bullets inside it turn into items.
#pragma once

#include <array>

#include "core/fixed.h"
#include "field/field_parts.h"
#include "gfx/quad.h"

class RenderDevice;

class MagicCircle final : public IMagicCircle {
public:
    static constexpr int kCharacters = 7;  // spin rows; row 6 does not spin
    enum Stage : int { kSet = 0, kGrow, kOpen, kHold, kFade, kEnd };

    // device: where draw puts the quads; null draws nothing (headless).
    explicit MagicCircle(RenderDevice* device = nullptr);

    // A character outside 0..6 takes the row that does not spin.
    void set(int character, int radius, int growFrames, int holdFrames) override;
    void start() override;
    void stop() override;
    bool update(Fixed x, Fixed y) override;
    void draw() override;
    bool isFinished() const override { return finished_; }
    bool contains(Fixed x, Fixed y) const override;
    void hashState(StateHash& h) const override;

    Fixed radius() const { return currentRadius_; }
    int stage() const { return stage_; }
    int counter() const { return counter_; }
    int alpha() const { return alpha_; }
    int character() const { return chara_; }
    Fixed spin(int i) const { return spin_[static_cast<size_t>(i)]; }
    Quad& quad(int i) { return quads_[static_cast<size_t>(i)]; }

private:
    void placeQuads(int tilt);

    std::array<Quad, 3> quads_;
    std::array<Fixed, 3> spin_{};
    bool finished_ = true;
    int chara_ = 6;
    Fixed radius_{};
    int growFrames_ = 0;
    int holdFrames_ = 0;
    int counter_ = 0;
    int stage_ = kEnd;
    Fixed centreX_{}, centreY_{};
    Fixed currentRadius_{};
    int alpha_ = 0;  // of the last step that placed the quads
    RenderDevice* device_;
};

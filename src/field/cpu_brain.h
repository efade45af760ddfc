// The computer opponent: a brain that steers its field's player by weighing two modules (one
// that keeps away from the opposing field's objects, one that pulls toward a home point of its
// half) and presses SHOT and BOMB in a fixed rhythm. Its bytes go through PlayerInput's
// computer mode like live ones, so they are recorded and a replay never runs the brain again.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "input/cpu_brain.h"

class PlayField;

class CpuModule {
public:
    // Score indices.
    enum Direction : int { kRight = 0, kDown = 1, kLeft = 2, kUp = 3 };
    static constexpr int kDirections = 4;

    explicit CpuModule(PlayField* steered) : field(steered) {}
    virtual ~CpuModule() = default;
    CpuModule(const CpuModule&) = delete;
    CpuModule& operator=(const CpuModule&) = delete;

    // Fills the four direction scores.
    virtual void evaluate() = 0;

    std::span<const int, kDirections> scores() const { return score; }
    int scoreWeight() const { return weight; }

protected:
    int frameCount = 0;
    int cycleCount = 0;
    PlayField* field;
    int weight = 0;
    int score[kDirections] = {};
    bool active = true;
};

// Scores a direction down the more it leads toward the opposing field's objects close by.
class CpuDodgeModule final : public CpuModule {
public:
    static constexpr int kReach = 120;  // pixels; farther objects are ignored
    static constexpr int kWeight = 1000;

    using CpuModule::CpuModule;
    void evaluate() override;
};

// Pulls toward the home point of the player's half, harder near the screen's border.
class CpuHomeModule final : public CpuModule {
public:
    static constexpr int kHomeX = 120;  // side 0's view; side 1 mirrors it
    static constexpr int kHomeY = 240;
    static constexpr int kBorderReach = 40;  // pixels from the screen's border
    static constexpr int kBorderWeight = 1200;
    static constexpr int kWeight = 600;

    using CpuModule::CpuModule;
    void evaluate() override;
};

class CpuBrain final : public CpuModule, public ICpuBrain {
public:
    // A cycle holds SHOT, then taps it on odd frames, then lets it go for one frame; every
    // fifth cycle that frame presses BOMB.
    static constexpr int kHoldFrames = 120;
    static constexpr int kCycleFrames = 180;
    static constexpr int kBombCycles = 4;
    // The input byte's value of each score index.
    static constexpr uint8_t kDirectionBits[kDirections] = {8, 2, 4, 1};
    static constexpr uint8_t kShotBit = 16;
    static constexpr uint8_t kBombBit = 32;

    explicit CpuBrain(PlayField* steered);
    ~CpuBrain() override;

    // The modules' scores added up and averaged.
    void evaluate() override;
    uint8_t inputBits() override;
    void setActive(bool on) override { active = on; }

    const CpuModule& module(int i) const { return *modules[static_cast<size_t>(i)]; }

private:
    std::vector<std::unique_ptr<CpuModule>> modules;
};

// The character images of the pack on two play fields: an entry started on side 0 against a
// standing target on side 1 that never turns invincible and keeps every hit it takes, and
// versus rounds of the game's players steered by the computer brain.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/play_record.h"
#include "field/field_parts.h"
#include "field/object_type.h"
#include "field/play_field.h"
#include "field/sim/field_sim.h"
#include "gfx/sprite_batch.h"

namespace chars_test {

inline constexpr int kCharacters = 6;
inline constexpr int kStages = 5;
// Free objects every frame must leave: a death's particles, a hit's, and some exploding kills.
inline constexpr int kParticleReserve = 128 + 64 + 16 * 4;

// The pack's bullet.dat rows and every player image, read once.
struct Pack {
    std::vector<ObjectTypeRecord> rows;
    fieldsim::MemoryFiles files;
    std::vector<std::vector<uint8_t>> images;  // character * kStages + stage - 1
    bool ok = false;
};
const Pack& pack();

std::string imageName(int character, int stage);

// A side's player that only stands and counts what hits it.
class StandingTarget final : public PlayerCore {
public:
    StandingTarget(PlayField* field, SpriteBatch* batch) : PlayerCore(field, batch) {}
    void start(int character, int mode) override;
    bool update() override;
    int hit(int amount) override;
    int addScore(int n) override { return n; }
    void countKill(int) override {}
    void setHoldFire(bool) override {}
    int controlMode() const override { return mode_; }
    bool isInvincible() const override { return false; }
    bool isDown() const override { return false; }
    void hashPlayer(StateHash&) const override {}

    long damage = 0;
    long hits = 0;

private:
    int mode_ = 2;
};

// One frame's look at side 0: objects by row and active effects.
struct FrameTrace {
    int objects = 0;
    int effects = 0;
};

struct EntryRun {
    bool ended = false;             // every object and effect of side 0 gone before the frame cap
    int frames = 0;                 // frames until then
    int peakObjects = 0;            // most objects of side 0 alive at once
    int leastFree = 0;              // fewest free objects on side 0
    uint64_t faults = 0;            // threads the machine ended for bad code or a spent budget
    uint64_t refused = 0;           // starts refused for want of a thread, controller or handle
    long damage = 0;                // hits the standing target took, weighted by their amounts
    std::string error;              // a game error thrown on the way (pool exhaustion)
    std::vector<int> rowsUsed;      // rows seen on side 0, sorted
    std::vector<FrameTrace> trace;  // per frame
    std::vector<int> registers[4];  // side 1's shared registers, per frame
};

// Starts `entry` with one argument (none when argCount is 0) on side `side` of a versus round
// of character `character` on `stage`, and runs until it is over or maxFrames pass.
// onFrame, when given, sees the shared sprite batch after each frame.
using FrameHook = std::function<void(int frame, SpriteBatch& batch)>;
EntryRun runEntry(int character, int stage, const char* entry, int level, int argCount,
                  int maxFrames, int side = 0, const FrameHook& onFrame = nullptr);

// The hit circles (whole pixels) of side 0's bullets and targets in one frame.
struct HitCircle {
    int x = 0, y = 0, r = 0, row = 0;
};
// Starts `entry` at `level` on side 0 against the standing target moved to (tx, ty) and
// returns side 0's hit circles frame by frame until every object is gone or maxFrames pass.
std::vector<std::vector<HitCircle>> traceHitCircles(int character, int stage, const char* entry,
                                                    int level, int maxFrames, int tx, int ty);

// A versus round of the game's players, both steered by the computer brain; the winning side
// (the one with more lives when a side is down or the time is up), or -1 for a draw.
struct RoundResult {
    int winner = -1;
    int frames = 0;
    int lives[2] = {0, 0};
    uint64_t finalHash = 0;
    // Per side, for each life it lost: the row of the opponent's object with a hit box nearest
    // to it in the frame before, or -1 when none was within 32 pixels (a laser, a snake, a
    // stage's thorn).
    std::vector<int> hitBy[2];
};
// delay holds side 1's brain back for that many frames (its player stands and holds fire),
// which moves the two brains' rhythms apart.
RoundResult playRound(int character0, int character1, int stage, int maxFrames, int delay = 0);

}  // namespace chars_test

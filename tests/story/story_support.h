// The story stages as the built pack holds them: the opponent images, the dialogue layouts and a
// stage flow that plays them in turn on the two-field simulator, as the game scene does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "field/object_type.h"
#include "field/sim/field_sim.h"
#include "qiv/archive.h"
#include "qiv/entry_table.h"
#include "qiv/layout.h"

namespace story_test {

// The stages built so far: protagonist and stage.
struct StageId {
    int protagonist;
    int stage;
};
const std::vector<StageId>& builtStages();
inline constexpr char kDifficulty[] = "enhx";

std::string imageName(StageId s, int difficulty);
std::string dialogueName(StageId s, int index);

class Pack {
public:
    // Null when the pack is not built.
    static const Pack* get();
    bool read(const std::string& name, std::vector<uint8_t>& out) const;
    const ObjectTypeRecord* rows() const { return rows_.data(); }
    const std::string& declarations() const { return global_; }
    // The layout parsed against fresh declarations; false with the error otherwise.
    bool layout(const std::string& name, qiv::EntryTable& table, qiv::Layout& out,
                std::string& error) const;

private:
    qiv::Archive archive_;
    std::vector<ObjectTypeRecord> rows_;
    std::string global_;
};

// The entry names an image holds.
std::vector<std::string> imageEntries(const std::vector<uint8_t>& image);

struct DialogueRun {
    bool ended = false;
    int frames = 0;
    int nextMode = 0;
    std::vector<std::string> music;
    bool leftShown = false;  // a portrait or text still on screen at the end
};
// Plays a dialogue with advance pressed every other frame, NextMode preset to a stale value.
DialogueRun playDialogue(const Pack& pack, const std::string& name, int maxFrames);

struct StageRun {
    bool cleared = false;
    bool stalled = false;
    int frames = 0;
    int fightFrames = 0;               // frames in phases, dialogues left out
    int opponentShots = 0;             // bullets the opponent's field put out in them
    int hitsTaken = 0;                 // hits side 0 took (kept harmless when unhittable)
    int continues = 0;                 // times its lives ran out (without the switch)
    long bulletFrames = 0;             // the opponent's bullets on screen, summed over fights
    int peakBullets = 0;               // most of them at once
    int bossScore = 0;                 // the score of the opponent's row in the boss phases
    std::vector<std::string> started;  // the entries that started
    std::vector<std::string> dialogues;
    std::vector<uint64_t> hashes;
    double bulletsPerSecond() const {
        return fightFrames == 0 ? 0.0 : opponentShots * 60.0 / fightFrames;
    }
    double meanBullets() const {
        return fightFrames == 0 ? 0.0 : static_cast<double>(bulletFrames) / fightFrames;
    }
};
// Runs a whole stage: dialogues, phases and boss sub-phases until NextMode 2 or maxFrames.
// Side 0 is played by the computer brain; unhittable puts its lives back after each hit.
// watch, when given, sees the simulator after every frame and stops the run by returning false.
// brainDelay holds the brain's input back that many frames: the same player a moment slower,
// which shows how far the figures move by chance alone.
using StageWatch = std::function<bool(fieldsim::FieldSim&, const StageRun&)>;
StageRun runStage(const Pack& pack, StageId s, int difficulty, bool unhittable, int maxFrames,
                  const StageWatch& watch = {}, int brainDelay = 0);

}  // namespace story_test

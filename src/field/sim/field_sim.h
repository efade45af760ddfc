// Two play fields facing each other, run headless: no window, no GPU (the sprite batch is only
// its vertex pool), files from memory, sounds recorded as (frame, sound, pan). Each side has
// the game's player, its status panel and a player input fed one byte a frame through the
// computer-brain slot, as a replay is. One step is one frame of the game scene's fighting part:
// both inputs, the story phase step, collide side 0, collide side 1, update side 0 and its
// panel, update side 1 and its panel. After each step the whole state hashes to one word.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/play_record.h"
#include "field/field_services.h"
#include "field/play_field.h"
#include "field/player.h"
#include "field/sim/sim_player.h"
#include "field/status_panel.h"
#include "input/key_table.h"
#include "input/player_input.h"

class SpriteBatch;

namespace fieldsim {

struct SoundEvent {
    int frame = 0;
    int sound = 0;
    int pan = 0;
};

// Keeps the current frame's sound events (reserved once, so a frame allocates nothing).
class RecordingSounds final : public ISoundSink {
public:
    RecordingSounds() { events_.reserve(16384); }
    void playSound(int index, int pan) override {
        if (events_.size() < events_.capacity()) events_.push_back({frame_, index, pan});
        ++total_;
    }
    void beginFrame(int frame) {
        frame_ = frame;
        events_.clear();
    }
    const std::vector<SoundEvent>& events() const { return events_; }
    uint64_t total() const { return total_; }

private:
    std::vector<SoundEvent> events_;
    int frame_ = 0;
    uint64_t total_ = 0;
};

// Script images and other files by name.
class MemoryFiles final : public IFieldFiles {
public:
    void set(const std::string& name, std::vector<uint8_t> bytes) {
        files_[name] = std::move(bytes);
    }
    size_t readFile(const char* name, uint8_t* buffer, size_t capacity) override;

private:
    std::map<std::string, std::vector<uint8_t>, std::less<>> files_;
};

class LineLog final : public IFieldLog {
public:
    void writeLine(const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

struct SimSetup {
    // 0 story or practice: side 0 is the player (mode 1), side 1 the scripted opponent
    // (mode 0); 1 versus: both sides are players (mode 2) and each round starts "VS_Stage".
    int mode = 0;
    int character[2] = {0, 1};
    int stage = 1;
    int difficulty = 1;
    // Lives and companions at the start: the record is filled so that the players begin with
    // them (story adds its difficulty bonus to the record's lives, so that is taken off).
    int startLives = 3;
    int startMates[2][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
    // Story: the opponent's phases in order; a name ending in '*' is a spell phase. The next
    // starts once the opponent is down.
    std::vector<std::string> phases;
    // 512 rows; null gives a field of empty rows.
    const ObjectTypeRecord* rows = nullptr;
};

class FieldSim {
public:
    FieldSim(const SimSetup& setup, MemoryFiles files);
    ~FieldSim();
    FieldSim(const FieldSim&) = delete;
    FieldSim& operator=(const FieldSim&) = delete;

    // Starts both fields as a stage or round start does.
    void start();
    // One frame with both sides' input bytes.
    void step(uint8_t input0, uint8_t input1);
    // Only the first part of a step: both player inputs take this frame's bytes.
    void feedInputs(uint8_t input0, uint8_t input1);
    // The state after the last step, with that frame's sound events.
    uint64_t hash() const;
    int frame() const { return frame_; }

    PlayField& field(int side) { return *fields_[static_cast<size_t>(side)]; }
    Player& player(int side);
    StatusPanel& panel(int side) { return *panels_[static_cast<size_t>(side)]; }
    PlayerInput& input(int side) { return *inputs_[static_cast<size_t>(side)]; }
    SpriteBatch& hudBatch() { return *hudBatch_; }
    // Both fields' objects, for pictures of a frame.
    SpriteBatch& fieldBatch() { return *batch_; }
    const RecordingSounds& sounds() const { return sounds_; }
    const LineLog& log() const { return log_; }
    int phaseIndex() const { return phase_; }

    // This frame as JSON lines: every object (side, list, row, raw x, y, angle, speed) and
    // every sound event.
    void dumpFrame(std::string& out) const;

private:
    void stepPhase();

    SimSetup setup_;
    MemoryFiles files_;
    RecordingSounds sounds_;
    LineLog log_;
    PlayRecord record_;
    KeyTable keys_;
    std::unique_ptr<PlayerInput> inputs_[2];
    class FedBrain* brains_[2] = {};
    std::unique_ptr<SpriteBatch> batch_;
    std::unique_ptr<SpriteBatch> hudBatch_;
    std::unique_ptr<StatusPanel> panels_[2];
    std::unique_ptr<PlayField> fields_[2];
    int frame_ = 0;
    int phase_ = -1;
};

// The parts the simulator gives a field: the game's player with the side's panel and input,
// the game's magic circle and effect pools.
class SimParts final : public IFieldParts {
public:
    SimParts(StatusPanel* const* panels, PlayerInput* const* inputs)
        : panels_{panels[0], panels[1]}, inputs_{inputs[0], inputs[1]} {}
    std::unique_ptr<IMagicCircle> makeCircle(PlayField* field) override;
    std::unique_ptr<PlayerCore> makePlayer(PlayField* field, SpriteBatch* batch,
                                           IFieldPanel*) override;
    std::unique_ptr<IEfcPool> makePool(PlayField* field, SpriteBatch* batch, int kind) override;

private:
    StatusPanel* panels_[2];
    PlayerInput* inputs_[2];
};

}  // namespace fieldsim

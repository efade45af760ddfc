// One player's buttons per frame: live, live and recorded, replayed, or from the computer brain.
// In every mode but live a frame is one byte of `record`, so a recorded game replays exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "input/cpu_brain.h"
#include "input/input_state.h"
#include "input/key_table.h"

class MyFile;

class PlayerInput {
public:
    enum Mode : int {
        kLive = 0,
        kRecorded = 1,
        kReplayed = 2,
        kComputer = 3,
    };

    static constexpr int kDirections = 4;  // UP, DOWN, LEFT, RIGHT repeat when held
    static constexpr uint32_t kRepeatDelay = 30;
    static constexpr uint32_t kRepeatInterval = 4;
    static constexpr size_t kInitialRecordCapacity = 65536;
    static constexpr size_t kStageRecordCapacity = 36000;

    explicit PlayerInput(const KeyTable& table);
    ~PlayerInput();
    PlayerInput(const PlayerInput&) = delete;
    PlayerInput& operator=(const PlayerInput&) = delete;

    // device: 0 the keyboard, n the n-th joypad; codes in button order; then reset(kLive).
    void configure(int device, std::span<const uint8_t, kButtonCount> codes, uint8_t pause);
    // Empties the record and the states; the repeat counters keep their values.
    void reset(int newMode);
    // One frame; false only when a replay has run out (the states are left as they were).
    bool update();

    bool isDown(int button) const { return (static_cast<int>(states[button]) & 2) != 0; }
    bool isState(int button, InputState s) const { return states[button] == s; }
    InputState state(int button) const { return states[button]; }
    // The raw entry of the player's device row.
    bool keyDown(int code) const { return table.down(deviceSlot, code); }
    bool pauseKeyDown() const { return keyDown(pauseKey); }
    bool playbackFinished() const { return mode == kReplayed && readPos >= record.size(); }

    // Takes ownership; the previous brain is deleted.
    void setCpu(ICpuBrain* brain);
    void setCpuActive(bool on);
    // on: live input with the states put aside; off: back to the mode and states put aside.
    void suspend(bool on);

    // int32 length n, then the n bytes; false when the file took fewer.
    bool save(MyFile& file) const;
    // Refuses a length below 0 or beyond the bytes left in the file: the record is then empty
    // and the caller treats the replay as damaged.
    bool load(MyFile& file);

    int currentMode() const { return mode; }
    int device() const { return deviceSlot; }
    const std::vector<uint8_t>& recordBytes() const { return record; }
    uint32_t position() const { return readPos; }

private:
    struct SavedStates {
        InputState states[kButtonCount] = {};
        uint32_t counters[kDirections] = {};
    };

    uint8_t liveBits() const;
    void updateLive();
    void applyNext();

    const KeyTable& table;
    int deviceSlot = 0;
    uint8_t keys[kButtonCount] = {};
    InputState states[kButtonCount] = {};
    uint32_t repeatCounters[kButtonCount] = {};
    int mode = kLive;
    std::vector<uint8_t> record;
    uint32_t readPos = 0;
    int savedMode = kLive;
    SavedStates savedStates;
    std::unique_ptr<ICpuBrain> cpu;
    uint8_t pauseKey = 0;
};

// Both sides' PlayerInputs in front of the field simulator, polled 1P then 2P before each
// frame as the game polls them: a side is steered by a computer brain on its own field
// (mode 3, recorded), replays a record (mode 2), or takes the byte its caller gives.
#pragma once

#include <cstdint>

#include "input/key_table.h"
#include "input/player_input.h"

class MyFile;
class PlayField;

namespace fieldsim {

class FieldSim;

class SimInputs {
public:
    SimInputs();
    SimInputs(const SimInputs&) = delete;
    SimInputs& operator=(const SimInputs&) = delete;

    // Mode 3 with a new, active brain on the side's field; the record starts empty.
    void useBrain(int side, PlayField& field);
    // Mode 2 over a record as PlayerInput::save wrote it; false when the file refused.
    bool useRecord(int side, MyFile& file);

    // Polls both inputs and steps the simulator one frame. A side in neither mode takes the
    // given byte; a replay that has run out gives 0.
    void step(FieldSim& sim, uint8_t given0 = 0, uint8_t given1 = 0);
    // The byte a side's input applied in the last step.
    uint8_t lastByte(int side) const { return last_[side]; }

    PlayerInput& input(int side) { return *inputs_[side]; }

private:
    uint8_t poll(int side, uint8_t given);

    KeyTable keys_;
    PlayerInput first_{keys_};
    PlayerInput second_{keys_};
    PlayerInput* inputs_[2] = {&first_, &second_};
    uint8_t last_[2] = {};
};

}  // namespace fieldsim

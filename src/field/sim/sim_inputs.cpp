/*
 * Settles which byte each side plays this frame, from the caller, a brain or a record, and passes
 * both to the simulator.
 */
#include "field/sim/sim_inputs.h"

#include "field/cpu_brain.h"
#include "field/sim/field_sim.h"

namespace fieldsim {

SimInputs::SimInputs() {
    for (PlayerInput* in : inputs_) in->reset(PlayerInput::kLive);
}

void SimInputs::useBrain(int side, PlayField& field) {
    PlayerInput& in = *inputs_[side];
    in.setCpu(new CpuBrain(&field));
    in.reset(PlayerInput::kComputer);
}

bool SimInputs::useRecord(int side, MyFile& file) {
    PlayerInput& in = *inputs_[side];
    in.reset(PlayerInput::kReplayed);
    return in.load(file);
}

uint8_t SimInputs::poll(int side, uint8_t given) {
    PlayerInput& in = *inputs_[side];
    if (in.currentMode() == PlayerInput::kLive) return given;
    if (!in.update()) return 0;
    // the buttons as the player reads them: the byte the input applied this frame
    uint8_t bits = 0;
    // Button b becomes bit b: buttons 0 and 2 held give 1 + 4 = 5.
    for (int b = 0; b < kButtonCount; ++b) {
        if (in.isDown(b)) bits = static_cast<uint8_t>(bits | (1 << b));
    }
    return bits;
}

void SimInputs::step(FieldSim& sim, uint8_t given0, uint8_t given1) {
    // Both sides are polled before the simulator moves, so a brain decides on the field as the
    // previous frame left it.
    last_[0] = poll(0, given0);
    last_[1] = poll(1, given1);
    sim.step(last_[0], last_[1]);
}

}  // namespace fieldsim

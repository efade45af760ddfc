/*
 * Simulates the input devices in memory: a test sets key bytes, pads and a failing step, then
 * inspects the counters and logs. createJoypad ties a slot to a pad's enumeration index in
 * slotPad, and later joypad calls find their pad through it. Reads need an acquired slot, and a
 * read that finds the foreground or the pad gone drops the acquisition.
 */
#include "platform/input/scripted/scripted_input_backend.h"

#include <cstring>

// Index 0 is a real pad, so the zero-filled slots must become -1 to count as empty.
ScriptedInputBackend::ScriptedInputBackend() { slotPad.fill(-1); }

bool ScriptedInputBackend::fails(Step step, int slot) const {
    if (failStep != step) return false;
    if (slot < 0) return true;
    // failPad is compared with the pad's index, not the slot: with pad 0 open in slot 1 and pad 1
    // in slot 2, failPad = 1 hits slot 2.
    return slotPad[static_cast<size_t>(slot)] == failPad;
}

const ScriptedInputBackend::Pad* ScriptedInputBackend::padOf(int slot) const {
    if (slot <= kKeyboardSlot || slot >= kSlots) return nullptr;
    const int index = slotPad[static_cast<size_t>(slot)];
    if (index < 0 || index >= static_cast<int>(pads.size())) return nullptr;
    return &pads[static_cast<size_t>(index)];
}

bool ScriptedInputBackend::createContext() {
    if (failStep == Step::Context) return false;
    contextUp = true;
    return true;
}

bool ScriptedInputBackend::createKeyboard() {
    if (failStep == Step::Keyboard) return false;
    slotPad[kKeyboardSlot] = -1;
    return true;
}

bool ScriptedInputBackend::setKeyboardFormat() { return failStep != Step::KeyboardFormat; }

bool ScriptedInputBackend::setKeyboardCooperation() {
    return failStep != Step::KeyboardCooperation;
}

bool ScriptedInputBackend::enumerateJoypads(const std::function<bool(int)>& visit) {
    if (failStep == Step::Enumerate) return false;
    for (int i = 0; i < static_cast<int>(pads.size()); ++i) {
        if (!visit(i)) break;
    }
    return true;
}

bool ScriptedInputBackend::createJoypad(int index, int slot) {
    // The slot is not tied to a pad yet, so the index is compared directly instead of through
    // fails().
    if (failStep == Step::JoypadCreate && index == failPad) return false;
    slotPad[static_cast<size_t>(slot)] = index;
    return true;
}

bool ScriptedInputBackend::setJoypadFormat(int slot) { return !fails(Step::JoypadFormat, slot); }

bool ScriptedInputBackend::enumerateAxes(int slot, const std::function<bool(int)>& visit) {
    if (fails(Step::Axes, slot)) return false;
    const Pad* pad = padOf(slot);
    const int axes = pad ? pad->axes : 0;
    for (int a = 0; a < axes; ++a) {
        if (!visit(a)) break;
    }
    // A visit that stops early still gives true, so a refused axis range leaves the later axes
    // unvisited without failing this step.
    return true;
}

bool ScriptedInputBackend::setAxisRange(int slot, int axis, int lo, int hi) {
    // Logged before the result is decided, so a refused call appears in the list too.
    axisRangeCalls.push_back({slot, axis, lo, hi});
    return !(fails(Step::AxisRange, slot) && axis == failAxis);
}

bool ScriptedInputBackend::setJoypadCooperation(int slot) {
    return !fails(Step::JoypadCooperation, slot);
}

void ScriptedInputBackend::releaseDevice(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    ++releaseCalls[static_cast<size_t>(slot)];
    acquired[static_cast<size_t>(slot)] = false;
    if (slot != kKeyboardSlot) slotPad[static_cast<size_t>(slot)] = -1;
}

void ScriptedInputBackend::releaseContext() {
    ++contextReleases;
    contextUp = false;
}

bool ScriptedInputBackend::acquire(int slot) {
    // Counted before the checks, so failed attempts show as well.
    ++acquireCalls[static_cast<size_t>(slot)];
    if (!foreground) return false;
    if (slot != kKeyboardSlot) {
        const Pad* pad = padOf(slot);
        if (pad == nullptr || !pad->attached) return false;
    }
    acquired[static_cast<size_t>(slot)] = true;
    return true;
}

void ScriptedInputBackend::unacquire(int slot) { acquired[static_cast<size_t>(slot)] = false; }

// Getting the foreground back is not enough, the slot must be acquired again. If it returns before
// frame 2, the poll of frame 2 still fails but acquires the slot, and frame 3 reads.
bool ScriptedInputBackend::readable(int slot) {
    if (!acquired[static_cast<size_t>(slot)]) return false;
    const Pad* pad = padOf(slot);
    if (!foreground || (slot != kKeyboardSlot && (pad == nullptr || !pad->attached))) {
        acquired[static_cast<size_t>(slot)] = false;
        return false;
    }
    return true;
}

bool ScriptedInputBackend::readKeyboard(uint8_t* state) {
    if (!readable(kKeyboardSlot)) return false;
    std::memcpy(state, keyboard, kKeyboardBytes);
    return true;
}

bool ScriptedInputBackend::pollJoypad(int slot) { return readable(slot); }

// For slots from 1 up, readable() is true only when padOf() finds a pad, so the pointer is not
// checked again.
bool ScriptedInputBackend::readJoypad(int slot, JoypadState* state) {
    if (!readable(slot)) return false;
    *state = padOf(slot)->state;
    return true;
}

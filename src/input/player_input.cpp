/*
 * Turns one source of buttons per frame into two-frame button states. Live mode reads the key
 * table directly and adds auto-repeat; recording and the computer append a byte to the record and
 * read it straight back through applyNext, the path a replay takes too, so all three derive states
 * identically. Because reset empties the record, a replay needs reset(kReplayed) before load,
 * which leaves the mode alone.
 */
#include "input/player_input.h"

#include <cstdio>
#include <cstring>

#include "core/my_file.h"

namespace {

// This frame's bit moves down to become last frame's: Pressed (2) with the key still down gives 1
// | 2 = Held, and with it up gives Released.
InputState shifted(InputState s, bool down) {
    return static_cast<InputState>((static_cast<int>(s) >> 1) | (down ? 2 : 0));
}

}  // namespace

PlayerInput::PlayerInput(const KeyTable& keyTable) : table(keyTable) {
    record.reserve(kInitialRecordCapacity);
}

PlayerInput::~PlayerInput() = default;

void PlayerInput::configure(int device, std::span<const uint8_t, kButtonCount> codes,
                            uint8_t pause) {
    deviceSlot = device;
    for (int i = 0; i < kButtonCount; ++i) keys[i] = codes[static_cast<size_t>(i)];
    pauseKey = pause;
    reset(kLive);
}

void PlayerInput::reset(int newMode) {
    record.clear();
    record.reserve(kStageRecordCapacity);
    readPos = 0;
    mode = newMode;
    for (InputState& s : states) s = InputState::Up;
}

uint8_t PlayerInput::liveBits() const {
    uint8_t bits = 0;
    for (int i = 0; i < kButtonCount; ++i) {
        if (keyDown(keys[i])) bits = static_cast<uint8_t>(bits | (1 << i));
    }
    return bits;
}

void PlayerInput::updateLive() {
    for (int i = 0; i < kButtonCount; ++i) {
        states[i] = shifted(states[i], keyDown(keys[i]));
        if (i >= kDirections) continue;
        // Held frames count 1, 2, ... and the 30th turns into Pressed. The next shift makes that
        // Held again, so the count goes on from 30 and reaches 34 four frames later; putting it
        // back to 30 keeps it bounded.
        if (states[i] == InputState::Held) {
            uint32_t& c = repeatCounters[i];
            ++c;
            // a held direction presses again after 30 frames, then every 4
            if (c >= kRepeatDelay && (c - kRepeatDelay) % kRepeatInterval == 0) {
                states[i] = InputState::Pressed;
                c = kRepeatDelay;
            }
        } else {
            repeatCounters[i] = 0;
        }
    }
}

void PlayerInput::applyNext() {
    if (readPos >= record.size()) return;
    const uint8_t b = record[readPos];
    ++readPos;
    for (int i = 0; i < kButtonCount; ++i) states[i] = shifted(states[i], ((b >> i) & 1) != 0);
}

bool PlayerInput::update() {
    switch (mode) {
        case kLive:
            updateLive();
            return true;
        case kRecorded:
            record.push_back(liveBits());
            applyNext();
            return true;
        case kReplayed:
            if (readPos >= record.size()) return false;
            applyNext();
            return true;
        case kComputer: {
            // without a brain the computer side holds nothing rather than crashing
            uint8_t bits = 0;
            if (cpu) {
                cpu->evaluate();
                bits = cpu->inputBits();
            }
            record.push_back(bits);
            applyNext();
            return true;
        }
        default:
            return true;
    }
}

void PlayerInput::setCpu(ICpuBrain* brain) {
    // Setting the brain already owned must do nothing, as the reset below would delete it and then
    // store the dead pointer.
    if (brain == cpu.get()) return;
    cpu.reset();
    cpu.reset(brain);
}

void PlayerInput::setCpuActive(bool on) {
    if (cpu) cpu->setActive(on);
}

// Live mode touches neither record nor readPos, so a suspended recording or replay continues at
// the same byte. Calls must pair up: a second suspend(true) would overwrite savedMode with kLive.
void PlayerInput::suspend(bool on) {
    if (on) {
        std::memcpy(savedStates.states, states, sizeof states);
        std::memcpy(savedStates.counters, repeatCounters, sizeof savedStates.counters);
        savedMode = mode;
        mode = kLive;
    } else {
        mode = savedMode;
        std::memcpy(states, savedStates.states, sizeof states);
        std::memcpy(repeatCounters, savedStates.counters, sizeof savedStates.counters);
    }
}

bool PlayerInput::save(MyFile& file) const {
    const int n = static_cast<int>(record.size());
    if (!file.isOpen()) return false;
    file.writeInt(n);
    return file.write(record.data(), n) == n;
}

bool PlayerInput::load(MyFile& file) {
    record.clear();
    readPos = 0;
    const long start = file.tell();
    if (start < 0 || !file.seek(0, SEEK_END)) return false;
    const long end = file.tell();
    if (!file.seek(start, SEEK_SET) || end - start < 4) return false;
    const int n = file.readInt();
    // the length comes from a file that players exchange: never size the record from it unchecked
    if (n < 0 || n > end - start - 4) return false;
    record.resize(static_cast<size_t>(n));
    if (file.read(record.data(), n) != n) {
        // A short read must not leave a partly filled record that would play.
        record.clear();
        return false;
    }
    return true;
}

/*
 * Opens the input devices through the backend, copies their state into one key table each frame
 * and lets both players read their buttons from it. Slot 0 is the keyboard and the joypads fill
 * the slots after it, with count marking how many are open. Polling reads nothing until initInput
 * has opened a device. A device that cannot be read gets an empty row and an attempt to acquire it
 * again.
 */
#include "input/input_system.h"

#include <cstring>

#include "core/game_error.h"
#include "platform/input/input_backend.h"

InputSystem::InputSystem(InputBackend& devices) : backend(devices) {}

InputSystem::~InputSystem() { releaseInputDevices(); }

void InputSystem::initInput() {
    if (!backend.createContext()) throw GameError("DirectInputの初期化に失敗しました。");
    contextUp = true;
    if (!backend.createKeyboard()) throw GameError("キーボードデバイスの初期化に失敗しました。");
    if (!backend.setKeyboardFormat()) {
        throw GameError("キーボードデバイスのフォーマット設定に失敗しました。");
    }
    if (!backend.setKeyboardCooperation()) {
        throw GameError("キーボードデバイスの協調レベル設定に失敗しました。");
    }
    // addJoypad takes its slot from count, so the keyboard has to be counted first or the first
    // joypad would land in slot 0.
    count = 1;
    if (!backend.enumerateJoypads([this](int index) { return addJoypad(index); })) {
        throw GameError("ジョイパッドの初期化に失敗しました。");
    }
}

bool InputSystem::addJoypad(int index) {
    // more pads than slots: the rest are skipped, the enumeration goes on
    if (count == kMaxDevices) return true;
    const int slot = count;
    const bool ok =
        backend.createJoypad(index, slot) && backend.setJoypadFormat(slot) &&
        backend.enumerateAxes(slot, [this, slot](int axis) { return setAxisRange(slot, axis); }) &&
        backend.setJoypadCooperation(slot);
    if (!ok) {
        // a pad that fails to open ends the enumeration quietly; later pads stay closed
        backend.releaseDevice(slot);
        std::memset(keyTable.rows[slot], 0, KeyTable::kCodes);
        return false;
    }
    ++count;
    return true;
}

bool InputSystem::setAxisRange(int slot, int axis) {
    return backend.setAxisRange(slot, axis, kAxisMin, kAxisMax);
}

void InputSystem::acquireInputDevices() {
    for (int slot = 0; slot < count; ++slot) backend.acquire(slot);
}

void InputSystem::unacquireInputDevices() {
    for (int slot = 0; slot < count; ++slot) backend.unacquire(slot);
}

// Walks every slot rather than the first count, since a keyboard that failed at its format step is
// open while count is still 0.
void InputSystem::releaseInputDevices() {
    for (int slot = 0; slot < kMaxDevices; ++slot) {
        backend.unacquire(slot);
        backend.releaseDevice(slot);
        std::memset(keyTable.rows[slot], 0, KeyTable::kCodes);
    }
    count = 0;
    if (contextUp) {
        backend.releaseContext();
        contextUp = false;
    }
}

void InputSystem::readJoypad(int slot) {
    uint8_t* row = keyTable.rows[slot];
    JoypadState s;
    if (!backend.pollJoypad(slot) || !backend.readJoypad(slot, &s)) {
        backend.acquire(slot);
        // Without the clearing, a button held when the pad dropped out would stay down.
        std::memset(row, 0, KeyTable::kJoypadEntries);
        return;
    }
    // The threshold itself does not count: y = -500 presses nothing, y = -501 presses up.
    row[kButtonUp] = s.y < -kAxisThreshold ? 1 : 0;
    row[kButtonDown] = s.y > kAxisThreshold ? 1 : 0;
    row[kButtonLeft] = s.x < -kAxisThreshold ? 1 : 0;
    row[kButtonRight] = s.x > kAxisThreshold ? 1 : 0;
    for (int b = 0; b < JoypadState::kButtons; ++b) row[4 + b] = s.buttons[b];
}

void InputSystem::pollInput() {
    if (count > 0) {
        uint8_t* row = keyTable.rows[InputBackend::kKeyboardSlot];
        if (!backend.readKeyboard(row)) {
            backend.acquire(InputBackend::kKeyboardSlot);
            std::memset(row, 0, KeyTable::kCodes);
        }
    }
    for (int slot = 1; slot < count; ++slot) readJoypad(slot);
    // Both players read the key table, so every row must be filled before either one updates.
    player1.update();
    player2.update();
}

bool InputSystem::anyPlayerButton(int button, InputState s) const {
    return player1.isState(button, s) || player2.isState(button, s);
}

void InputSystem::suspendPlayerInputs(bool on) {
    player1.suspend(on);
    player2.suspend(on);
}

// The keyboard and joypad slots, their key table, and the two players' inputs read from it.
#pragma once

#include "input/input_state.h"
#include "input/key_table.h"
#include "input/player_input.h"

class InputBackend;

class InputSystem {
public:
    static constexpr int kMaxDevices = KeyTable::kSlots;
    static constexpr int kAxisMin = -1000;
    static constexpr int kAxisMax = 1000;
    static constexpr int kAxisThreshold = 500;

    explicit InputSystem(InputBackend& devices);
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // Opens the keyboard, then the joypads attached now, in enumeration order; throws GameError
    // when the context or the keyboard cannot be set up or the joypads cannot be enumerated.
    void initInput();
    // Window activation and deactivation.
    void acquireInputDevices();
    void unacquireInputDevices();
    // Every slot and then the context; safe to call again.
    void releaseInputDevices();
    // Once a frame: the key table, then 1P, then 2P.
    void pollInput();

    int deviceCount() const { return count; }
    const KeyTable& table() const { return keyTable; }
    // 0 = 1P ("Input_1P"), 1 = 2P ("Input_2P").
    PlayerInput& player(int index) { return index == 0 ? player1 : player2; }
    const PlayerInput& player(int index) const { return index == 0 ? player1 : player2; }

    bool anyPlayerButton(int button, InputState s) const;
    void suspendPlayerInputs(bool on);

private:
    bool addJoypad(int index);
    bool setAxisRange(int slot, int axis);
    void readJoypad(int slot);

    InputBackend& backend;
    KeyTable keyTable;
    int count = 0;
    bool contextUp = false;
    PlayerInput player1{keyTable};
    PlayerInput player2{keyTable};
};

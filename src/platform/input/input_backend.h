// The device layer under the input module: slot 0 is the keyboard, slots 1.. the joypads.
// Shaped after the calls the input module makes at start-up and once a frame, so that each
// step can fail on its own and the module reports it as the game always has.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/input/joypad_state.h"

class InputBackend {
public:
    static constexpr int kKeyboardSlot = 0;
    static constexpr int kKeyboardBytes = 256;  // indexed by DirectInput keyboard scan code

    virtual ~InputBackend() = default;

    // Start-up steps, in the order the input module runs them; false on failure.
    virtual bool createContext() = 0;
    virtual bool createKeyboard() = 0;
    virtual bool setKeyboardFormat() = 0;
    virtual bool setKeyboardCooperation() = 0;
    // Offers every attached joypad by its enumeration index until visit returns false.
    virtual bool enumerateJoypads(const std::function<bool(int index)>& visit) = 0;
    virtual bool createJoypad(int index, int slot) = 0;
    virtual bool setJoypadFormat(int slot) = 0;
    // Offers every axis of the joypad by its id until visit returns false.
    virtual bool enumerateAxes(int slot, const std::function<bool(int axis)>& visit) = 0;
    virtual bool setAxisRange(int slot, int axis, int lo, int hi) = 0;
    virtual bool setJoypadCooperation(int slot) = 0;
    // Unacquires and closes the device of a slot; an empty slot is left alone.
    virtual void releaseDevice(int slot) = 0;
    virtual void releaseContext() = 0;

    // Foreground access: acquiring fails while the game is not the active window.
    virtual bool acquire(int slot) = 0;
    virtual void unacquire(int slot) = 0;

    // Per frame; false when the device cannot be read (not acquired, lost, unplugged).
    virtual bool readKeyboard(uint8_t* state) = 0;  // kKeyboardBytes bytes, non-zero = down
    virtual bool pollJoypad(int slot) = 0;
    virtual bool readJoypad(int slot, JoypadState* state) = 0;
};

// An input backend driven by hand: tests set key bytes and pad states per frame, make any
// start-up step fail, and see which calls the input module made.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/input/input_backend.h"

class ScriptedInputBackend final : public InputBackend {
public:
    static constexpr int kSlots = 9;

    enum class Step {
        None,
        Context,
        Keyboard,
        KeyboardFormat,
        KeyboardCooperation,
        Enumerate,
        JoypadCreate,
        JoypadFormat,
        Axes,
        AxisRange,
        JoypadCooperation,
    };

    struct Pad {
        JoypadState state;  // axes already in the range the module sets
        int axes = 2;
        bool attached = true;
    };

    struct AxisRangeCall {
        int slot;
        int axis;
        int lo;
        int hi;
    };

    // What the test drives.
    uint8_t keyboard[kKeyboardBytes] = {};
    std::vector<Pad> pads;  // in enumeration order
    bool foreground = true;
    Step failStep = Step::None;
    int failPad = 0;   // enumeration index for the joypad steps
    int failAxis = 0;  // axis id for Step::AxisRange

    // What the module did.
    std::array<int, kSlots> slotPad{};  // enumeration index per slot, -1 when empty
    std::array<bool, kSlots> acquired{};
    std::array<int, kSlots> acquireCalls{};
    std::array<int, kSlots> releaseCalls{};
    std::vector<AxisRangeCall> axisRangeCalls;
    bool contextUp = false;
    int contextReleases = 0;

    ScriptedInputBackend();

    bool createContext() override;
    bool createKeyboard() override;
    bool setKeyboardFormat() override;
    bool setKeyboardCooperation() override;
    bool enumerateJoypads(const std::function<bool(int index)>& visit) override;
    bool createJoypad(int index, int slot) override;
    bool setJoypadFormat(int slot) override;
    bool enumerateAxes(int slot, const std::function<bool(int axis)>& visit) override;
    bool setAxisRange(int slot, int axis, int lo, int hi) override;
    bool setJoypadCooperation(int slot) override;
    void releaseDevice(int slot) override;
    void releaseContext() override;
    bool acquire(int slot) override;
    void unacquire(int slot) override;
    bool readKeyboard(uint8_t* state) override;
    bool pollJoypad(int slot) override;
    bool readJoypad(int slot, JoypadState* state) override;

private:
    bool fails(Step step, int slot) const;
    const Pad* padOf(int slot) const;
    bool readable(int slot);
};

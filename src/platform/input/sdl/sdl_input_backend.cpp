#include "platform/input/sdl/sdl_input_backend.h"

#include <SDL.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/input/sdl/scan_code_table.h"

namespace {

// The keyboard and the pads share this table; pads may only use slots above kKeyboardSlot, as
// validPad checks.
constexpr int kSlots = 9;

// The range an axis reports in until setAxisRange replaces it.
struct AxisRange {
    int lo = -1000;
    int hi = 1000;
};

struct Slot {
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickGUID guid{};        // the kind of pad, to know it again when it comes back
    std::vector<AxisRange> ranges;  // per axis id
    bool open = false;
    bool acquired = false;
};

class SdlInputBackend final : public InputBackend {
public:
    ~SdlInputBackend() override {
        // Joysticks are closed while the subsystem is still up, so the context goes last.
        for (int s = 0; s < kSlots; ++s) releaseDevice(s);
        releaseContext();
    }

    bool createContext() override {
        // SDL counts subsystem inits, so a repeated call must not init again: releaseContext quits
        // just once.
        if (contextUp) return true;
        contextUp = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        return contextUp;
    }

    bool createKeyboard() override {
        // SDL keeps one system keyboard state; it exists as soon as SDL does.
        if (!contextUp || SDL_GetKeyboardState(nullptr) == nullptr) return false;
        slots[kKeyboardSlot].open = true;
        return true;
    }
    bool setKeyboardFormat() override { return slots[kKeyboardSlot].open; }
    bool setKeyboardCooperation() override { return slots[kKeyboardSlot].open; }

    // Passes SDL device indices, the ones createJoypad takes, until visit returns false. Stopping
    // early still counts as success; only a missing context or an SDL error gives false.
    bool enumerateJoypads(const std::function<bool(int)>& visit) override {
        if (!contextUp) return false;
        const int n = SDL_NumJoysticks();
        if (n < 0) return false;
        for (int i = 0; i < n; ++i) {
            if (!visit(i)) break;
        }
        return true;
    }

    bool createJoypad(int index, int slot) override {
        if (!validPad(slot) || slots[slot].open) return false;
        SDL_Joystick* j = SDL_JoystickOpen(index);
        if (j == nullptr) return false;
        slots[slot].joystick = j;
        slots[slot].guid = SDL_JoystickGetGUID(j);
        slots[slot].open = true;
        const int axes = SDL_JoystickNumAxes(j);
        slots[slot].ranges.assign(axes > 0 ? static_cast<size_t>(axes) : 0u, AxisRange{});
        return true;
    }

    bool setJoypadFormat(int slot) override { return validPad(slot) && slots[slot].open; }

    bool enumerateAxes(int slot, const std::function<bool(int)>& visit) override {
        if (!validPad(slot) || !slots[slot].open) return false;
        const int axes = static_cast<int>(slots[slot].ranges.size());
        for (int a = 0; a < axes; ++a) {
            if (!visit(a)) break;
        }
        return true;
    }

    bool setAxisRange(int slot, int axis, int lo, int hi) override {
        // An empty or reversed range is refused, so scaleAxis gets a positive span from here.
        if (!validPad(slot) || !slots[slot].open || lo >= hi) return false;
        auto& ranges = slots[slot].ranges;
        if (axis < 0 || axis >= static_cast<int>(ranges.size())) return false;
        ranges[static_cast<size_t>(axis)] = AxisRange{lo, hi};
        return true;
    }

    bool setJoypadCooperation(int slot) override { return validPad(slot) && slots[slot].open; }

    void releaseDevice(int slot) override {
        if (slot < 0 || slot >= kSlots) return;
        Slot& s = slots[slot];
        if (s.joystick != nullptr) SDL_JoystickClose(s.joystick);
        // Resets the ranges and both flags too, so releasing an empty slot or releasing twice does
        // no harm.
        s = Slot{};
    }

    void releaseContext() override {
        if (!contextUp) return;
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        contextUp = false;
    }

    bool acquire(int slot) override {
        if (slot < 0 || slot >= kSlots || !slots[slot].open || !foreground()) return false;
        if (slot != kKeyboardSlot && !SDL_JoystickGetAttached(slots[slot].joystick) &&
            !reopen(slot)) {
            return false;
        }
        slots[slot].acquired = true;
        return true;
    }

    void unacquire(int slot) override {
        if (slot >= 0 && slot < kSlots) slots[slot].acquired = false;
    }

    bool readKeyboard(uint8_t* state) override {
        if (!readable(kKeyboardSlot)) return false;
        int count = 0;
        // SDL owns this array and updates it when events are pumped, so the row shows the keys as
        // of the last pump.
        const Uint8* sdlState = SDL_GetKeyboardState(&count);
        fillKeyboardRow(sdlState, count, state);
        return true;
    }

    bool pollJoypad(int slot) override {
        if (!validPad(slot) || !readable(slot)) return false;
        if (!SDL_JoystickGetAttached(slots[slot].joystick)) {
            slots[slot].acquired = false;
            return false;
        }
        // brings in the pads' changes also when nobody pumps events (tools, tests)
        SDL_JoystickUpdate();
        return true;
    }

    bool readJoypad(int slot, JoypadState* state) override {
        // Every failure returns before state is written, so the caller's old values survive it.
        // Button and axis values are those of SDL's last joystick update, which pollJoypad
        // triggers.
        if (!validPad(slot) || !readable(slot)) return false;
        SDL_Joystick* j = slots[slot].joystick;
        if (!SDL_JoystickGetAttached(j)) {
            slots[slot].acquired = false;
            return false;
        }
        *state = JoypadState{};
        state->x = axisValue(slot, 0);
        state->y = axisValue(slot, 1);
        int buttons = SDL_JoystickNumButtons(j);
        // Buttons beyond the state's array are dropped; those the pad lacks stay at the default
        // set above.
        if (buttons > JoypadState::kButtons) buttons = JoypadState::kButtons;
        for (int b = 0; b < buttons; ++b) {
            state->buttons[b] = SDL_JoystickGetButton(j, b) != 0 ? 0x80 : 0;
        }
        return true;
    }

private:
    static bool validPad(int slot) { return slot > kKeyboardSlot && slot < kSlots; }

    // A pad pulled out and plugged in again comes back under a new device index: the first
    // attached pad of the slot's kind that no slot holds takes the slot's place, keeping its
    // axis ranges.
    bool reopen(int slot) {
        Slot& s = slots[slot];
        SDL_JoystickUpdate();  // brings in the pads plugged in since the last look
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
            if (std::memcmp(guid.data, s.guid.data, sizeof guid.data) != 0 || held(i)) continue;
            SDL_Joystick* j = SDL_JoystickOpen(i);
            if (j == nullptr) continue;
            SDL_JoystickClose(s.joystick);
            s.joystick = j;
            const int axes = SDL_JoystickNumAxes(j);
            s.ranges.resize(axes > 0 ? static_cast<size_t>(axes) : 0u, AxisRange{});
            return true;
        }
        return false;
    }

    // Device index i is a pad one of the slots has open.
    bool held(int i) const {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        for (int s = kKeyboardSlot + 1; s < kSlots; ++s) {
            const Slot& o = slots[s];
            if (o.joystick != nullptr && SDL_JoystickGetAttached(o.joystick) &&
                SDL_JoystickInstanceID(o.joystick) == id) {
                return true;
            }
        }
        return false;
    }

    // Foreground access, as SDL itself treats joystick events: with video up, only while one of
    // our windows has the keyboard focus, unless background input was asked for by the hint.
    static bool foreground() {
        return SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetKeyboardFocus() != nullptr ||
               SDL_GetHintBoolean(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, SDL_FALSE);
    }

    // A read while the game is in the background loses the device until it is acquired again.
    bool readable(int slot) {
        Slot& s = slots[slot];
        if (!s.open || !s.acquired) return false;
        if (!foreground()) {
            s.acquired = false;
            return false;
        }
        return true;
    }

    // An axis the pad does not have reads as centred.
    int axisValue(int slot, int axis) const {
        const auto& ranges = slots[slot].ranges;
        if (axis >= static_cast<int>(ranges.size())) return 0;
        const AxisRange r = ranges[static_cast<size_t>(axis)];
        return scaleAxis(SDL_JoystickGetAxis(slots[slot].joystick, axis), r.lo, r.hi);
    }

    std::array<Slot, kSlots> slots{};
    bool contextUp = false;
};

}  // namespace

std::unique_ptr<InputBackend> makeSdlInputBackend() { return std::make_unique<SdlInputBackend>(); }

// Maps -32768 to lo and 32767 to hi exactly, as 65535 steps lie between them. With -1000..1000,
// raw 0 gives 32768 * 2000 / 65535 = 1000 after truncation, so the result is 0 and a centred stick
// reads as centred.
int scaleAxis(int raw, int lo, int hi) {
    if (raw < -32768) raw = -32768;
    if (raw > 32767) raw = 32767;
    // The product can reach 65535 times the span, which needs 64 bits when the range is wide.
    const int64_t span = static_cast<int64_t>(hi) - lo;
    return static_cast<int>(lo + (static_cast<int64_t>(raw) + 32768) * span / 65535);
}

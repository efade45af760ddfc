// The SDL backend against SDL's virtual joysticks: no display or real pad needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "input/input_system.h"
#include "platform/input/sdl/scan_code_table.h"
#include "platform/input/sdl/sdl_input_backend.h"

namespace {

// Entry numbers within a pad's row: 0 to 3 are up, down, left and right, taken from the axes, and
// joystick button b is entry 4 + b. The last four game buttons thus sit on joystick buttons 0 to
// 3.
constexpr std::array<uint8_t, kButtonCount> kPadKeys = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr std::array<uint8_t, kButtonCount> kDefaultKeys = {200, 208, 203, 205, 44, 45, 46, 42};

// Runs the input system on virtual pads. A test first attaches the pads that should be there from
// the beginning, then calls start(), which numbers them after the keyboard: the keyboard is device
// 0, the first pad device 1. From then on it changes a pad and polls to see the change in the
// table.
class SdlInputTest : public testing::Test {
protected:
    // The test's own open handles. A null entry is a pad the test has already closed, which
    // TearDown() must not close again.
    std::vector<SDL_Joystick*> pads;
    std::unique_ptr<InputBackend> backend;
    std::unique_ptr<InputSystem> input;

    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        // A real pad would take a device number and shift the ones the tests count on. TearDown()
        // still runs after a skip and finds nothing to release but the subsystem.
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
    }

    void TearDown() override {
        // The input system works on a reference to the backend, so it has to go first. The pads
        // are closed and detached after both, while the joystick subsystem is still up.
        input.reset();
        backend.reset();
        for (SDL_Joystick* j : pads) {
            if (j != nullptr) SDL_JoystickClose(j);
        }
        // Counts down because detaching a joystick moves the later ones to lower indices.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // Makes a pad with two axes and no hats and opens it, since the calls that set virtual buttons
    // and axes need an open handle. The checks are not fatal because fatal ones cannot be used in
    // a function that returns a value.
    SDL_Joystick* attachPad(int buttons) {
        const int index =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, buttons, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(index);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        pads.push_back(j);
        return j;
    }

    // The first poll after initInput() only acquires the devices. Once it is done here, a single
    // poll in a test is enough to read them.
    void start() {
        backend = makeSdlInputBackend();
        input = std::make_unique<InputSystem>(*backend);
        input->initInput();
        input->pollInput();  // acquires
    }
};

// The first raw value that scales to v.
int rawFor(int v) {
    // An int can step past 32767 and end the loop, which a 16-bit counter could not.
    for (int raw = -32768; raw <= 32767; ++raw) {
        if (scaleAxis(raw, -1000, 1000) == v) return raw;
    }
    ADD_FAILURE() << "no raw value for " << v;
    return 0;
}

TEST(ScaleAxis, SpreadsTheWholeRangeOverTheSetRange) {
    EXPECT_EQ(scaleAxis(-32768, -1000, 1000), -1000);
    EXPECT_EQ(scaleAxis(32767, -1000, 1000), 1000);
    EXPECT_EQ(scaleAxis(0, -1000, 1000), 0);
    // Scaling rounds down, not towards zero: raw -1 is about -0.015 on the set range and gives -1,
    // while raw 0 gives 0.
    EXPECT_EQ(scaleAxis(-1, -1000, 1000), -1);
    // One below the lowest result, so the first sample passes the comparison. After that a larger
    // raw value must never give a smaller result.
    int last = -1001;
    for (int raw = -32768; raw <= 32767; raw += 7) {
        const int v = scaleAxis(raw, -1000, 1000);
        ASSERT_GE(v, last);
        last = v;
    }
}

TEST_F(SdlInputTest, DeviceOneWithoutAJoypadIsNeverDown) {
    start();
    // The keyboard counts as a device even when no pad is there, so device 1 below names a pad
    // that does not exist.
    EXPECT_EQ(input->deviceCount(), 1);
    input->player(0).configure(1, kPadKeys, 4);
    for (int f = 0; f < 10; ++f) {
        input->pollInput();
        for (int b = 0; b < kButtonCount; ++b) EXPECT_FALSE(input->player(0).isDown(b));
    }
}

TEST_F(SdlInputTest, PauseOnAButtonOfTheSecondPadPausesAndDownDoesNot) {
    SDL_Joystick* pad1 = attachPad(32);
    SDL_Joystick* pad2 = attachPad(32);
    start();
    ASSERT_EQ(input->deviceCount(), 3);
    // Entry 4 + 9 = 13 lies beyond the entries kPadKeys uses, so pausing presses no game button.
    // Both players use the same entry, and only the device number tells their pads apart.
    const int n = 9;
    input->player(0).configure(1, kPadKeys, 4 + n);
    input->player(1).configure(2, kPadKeys, 4 + n);

    SDL_JoystickSetVirtualButton(pad2, n, SDL_PRESSED);
    input->pollInput();
    EXPECT_TRUE(input->player(1).pauseKeyDown());
    EXPECT_FALSE(input->player(0).pauseKeyDown());
    for (int b = 0; b < kButtonCount; ++b) EXPECT_FALSE(input->player(1).isDown(b)) << b;

    SDL_JoystickSetVirtualButton(pad2, n, SDL_RELEASED);
    // Full deflection of axis 1 scales to 1000 and sets entry 1, which is down. An entry shared
    // with the pause key would pause the game here.
    SDL_JoystickSetVirtualAxis(pad2, 1, 32767);  // DOWN on the second pad
    input->pollInput();
    EXPECT_FALSE(input->player(1).pauseKeyDown());
    EXPECT_TRUE(input->player(1).isState(kButtonDown, InputState::Pressed));
    EXPECT_FALSE(input->player(0).isDown(kButtonDown));

    SDL_JoystickSetVirtualButton(pad1, n, SDL_PRESSED);
    input->pollInput();
    EXPECT_TRUE(input->player(0).pauseKeyDown());
    EXPECT_FALSE(input->player(1).pauseKeyDown());
}

TEST_F(SdlInputTest, AxesSwitchJustPastFiveHundred) {
    SDL_Joystick* pad = attachPad(32);
    start();
    struct Case {
        int scaled;
        bool negativeDown;
        bool positiveDown;
    };
    // The limit itself is not enough: 500 leaves both directions up, 501 sets the positive one.
    // The negative side behaves the same way.
    const Case cases[] = {{0, false, false},    {500, false, false}, {501, false, true},
                          {-500, false, false}, {-501, true, false}, {1000, false, true},
                          {-1000, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaled);
        const Sint16 raw = static_cast<Sint16>(rawFor(c.scaled));
        // Both axes get the same value, so one poll checks left and right on axis 0 and up and
        // down on axis 1.
        SDL_JoystickSetVirtualAxis(pad, 0, raw);
        SDL_JoystickSetVirtualAxis(pad, 1, raw);
        input->pollInput();
        const KeyTable& t = input->table();
        EXPECT_EQ(t.down(1, 0), c.negativeDown);  // up
        EXPECT_EQ(t.down(1, 1), c.positiveDown);  // down
        EXPECT_EQ(t.down(1, 2), c.negativeDown);  // left
        EXPECT_EQ(t.down(1, 3), c.positiveDown);  // right
    }
}

TEST_F(SdlInputTest, OnlyTheFirstThirtyTwoButtonsCount) {
    SDL_Joystick* pad = attachPad(40);
    start();
    // The two ends of the range that counts, then the first button beyond it and the last one of
    // this 40-button pad.
    for (int b : {0, 31, 32, 39}) {
        SCOPED_TRACE(b);
        SDL_JoystickSetVirtualButton(pad, b, SDL_PRESSED);
        input->pollInput();
        for (int e = 0; e < KeyTable::kCodes; ++e) {
            // Button 31 must set entry 35 and no other. For buttons 32 and 39 the whole row has to
            // stay clear, so they cannot wrap around onto a lower entry either.
            EXPECT_EQ(input->table().down(1, e), b < 32 && e == 4 + b) << e;
        }
        SDL_JoystickSetVirtualButton(pad, b, SDL_RELEASED);
    }
}

TEST_F(SdlInputTest, AnUnpluggedPadReportsNothing) {
    SDL_Joystick* pad = attachPad(32);
    start();
    SDL_JoystickSetVirtualButton(pad, 0, SDL_PRESSED);
    input->pollInput();
    // Makes sure the button was down before the pad goes, or the checks below would prove nothing.
    ASSERT_TRUE(input->table().down(1, 4));
    SDL_JoystickClose(pad);
    // The handle is closed already; leaving it in the list would make TearDown() close it twice.
    pads.clear();
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0) << SDL_GetError();
    input->pollInput();
    EXPECT_FALSE(input->table().down(1, 4));
    // The poll that meets the loss must clear the row, and the next one, with the pad still gone,
    // must not bring the old press back.
    input->pollInput();
    EXPECT_FALSE(input->table().down(1, 4));
}

// A pad pulled out and plugged in again (SDL names it anew) is the player's pad again at the
// next poll, as it was before: a loose cable must not leave the player without controls.
TEST_F(SdlInputTest, APadPluggedInAgainIsReadAgain) {
    SDL_Joystick* pad = attachPad(32);
    start();
    SDL_JoystickClose(pad);
    pads.clear();
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0) << SDL_GetError();
    input->pollInput();
    EXPECT_FALSE(input->table().down(1, 4));

    SDL_Joystick* again = attachPad(32);
    SDL_JoystickSetVirtualButton(again, 0, SDL_PRESSED);
    input->pollInput();  // acquires the pad again
    input->pollInput();
    EXPECT_TRUE(input->table().down(1, 4));
    SDL_JoystickSetVirtualButton(again, 0, SDL_RELEASED);
    input->pollInput();
    EXPECT_FALSE(input->table().down(1, 4));
}

// While the first player's pad is out, neither the second player's pad of the same kind nor a
// pad of another kind plugged in meanwhile takes its place; the same kind plugged in does, and
// the second player keeps reading their own pad.
TEST_F(SdlInputTest, APadPluggedInAgainTakesOnlyItsOwnSlot) {
    attachPad(32);
    SDL_Joystick* second = attachPad(32);
    start();
    ASSERT_EQ(input->deviceCount(), 3);
    SDL_JoystickClose(pads[0]);
    // Keeps the second pad at its place in the list and tells TearDown() that this one is closed.
    pads[0] = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0) << SDL_GetError();
    input->pollInput();

    // Has the same axes and buttons as the pads, so only its type sets it apart.
    const int wheelIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_WHEEL, 2, 32, 0);
    ASSERT_GE(wheelIndex, 0) << SDL_GetError();
    SDL_Joystick* wheel = SDL_JoystickOpen(wheelIndex);
    ASSERT_NE(wheel, nullptr) << SDL_GetError();
    pads.push_back(wheel);
    SDL_JoystickSetVirtualButton(wheel, 0, SDL_PRESSED);
    // The wheel and the second pad both hold button 0. If either were taken for the first player's
    // pad, entry 4 of row 1 would be set.
    SDL_JoystickSetVirtualButton(second, 0, SDL_PRESSED);
    // Several polls, so that a wrong pad picked up in one of them would be read in the next.
    for (int f = 0; f < 3; ++f) {
        input->pollInput();
        EXPECT_FALSE(input->table().down(1, 4)) << f;
        EXPECT_TRUE(input->table().down(2, 4)) << f;
    }

    SDL_Joystick* back = attachPad(32);
    // The returned pad holds button 1 while the second pad lets go of button 0. Entry 5 can then
    // come only from the returned pad, and it has to appear in row 1 alone.
    SDL_JoystickSetVirtualButton(back, 1, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(second, 0, SDL_RELEASED);
    input->pollInput();
    input->pollInput();
    EXPECT_TRUE(input->table().down(1, 5));
    EXPECT_FALSE(input->table().down(1, 4));
    EXPECT_FALSE(input->table().down(2, 4));
    EXPECT_FALSE(input->table().down(2, 5));
}

TEST_F(SdlInputTest, PadsReadNothingWhileTheGameIsInTheBackground) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // an offscreen window never gets the keyboard focus: the game counts as inactive
    SDL_Window* window = SDL_CreateWindow("input", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    // The window is what puts the game in the background: the other pad tests open none, and their
    // pads are read.
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Joystick* pad = attachPad(32);
    start();
    SDL_JoystickSetVirtualButton(pad, 2, SDL_PRESSED);
    input->acquireInputDevices();
    input->pollInput();
    // One poll could have spent itself on acquiring, so it takes a second to show that the pad
    // really reads nothing.
    input->pollInput();
    EXPECT_FALSE(input->table().down(1, 6));

    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_JoystickSetVirtualButton(pad, 2, SDL_PRESSED);
    input->pollInput();  // acquires
    input->pollInput();
    EXPECT_TRUE(input->table().down(1, 6));
    // Hints hold for the whole process, so this one is taken back before other tests run.
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);

    // Released by hand, ahead of TearDown(), because the window and the video subsystem are closed
    // right after. TearDown() then finds two empty pointers.
    input.reset();
    backend.reset();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(ScanCodeTable, TheDefaultKeysHaveTheirDirectInputCodes) {
    struct Case {
        SDL_Scancode sdl;
        uint8_t dik;
    };
    const Case cases[] = {
        {SDL_SCANCODE_UP, 200},    {SDL_SCANCODE_DOWN, 208},  {SDL_SCANCODE_LEFT, 203},
        {SDL_SCANCODE_RIGHT, 205}, {SDL_SCANCODE_Z, 44},      {SDL_SCANCODE_X, 45},
        {SDL_SCANCODE_C, 46},      {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_ESCAPE, 1},
        {SDL_SCANCODE_F1, 59},     {SDL_SCANCODE_F12, 88},    {SDL_SCANCODE_RSHIFT, 54},
        {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_SPACE, 57},  {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_A, 30},      {SDL_SCANCODE_1, 2},       {SDL_SCANCODE_0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.sdl));
        EXPECT_EQ(directInputCode(c.sdl), c.dik);
    }
    // 0 stands for a key without a code. Numbers outside the table, one below its start and one
    // past its end, must answer the same and not index it.
    EXPECT_EQ(directInputCode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(directInputCode(-1), 0);
    EXPECT_EQ(directInputCode(SDL_NUM_SCANCODES), 0);
}

TEST(ScanCodeTable, NoTwoDistinctKeysShareACodeButTheDocumentedPairs) {
    std::array<int, 256> owners{};
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const uint8_t dik = directInputCode(sc);
        // Many scancodes have no code and answer 0, so that value is left out of the count.
        if (dik != 0) ++owners[dik];
    }
    for (int dik = 0; dik < 256; ++dik) {
        const bool shared = dik == 0x2B || dik == 0xA0 || dik == 0xB7;  // ISO hash, mute, SysRq
        EXPECT_LE(owners[static_cast<size_t>(dik)], shared ? 2 : 1) << dik;
    }
}

TEST(ScanCodeTable, KeyboardRowMarksTheKeysDown) {
    std::vector<uint8_t> state(SDL_NUM_SCANCODES, 0);
    state[SDL_SCANCODE_Z] = 1;
    state[SDL_SCANCODE_UP] = 1;
    state[SDL_SCANCODE_NONUSHASH] = 1;
    std::array<uint8_t, 256> row;
    // A filler that is neither 0 nor 0x80: an entry the call fails to write shows up below, where
    // keys that are up must be exactly 0.
    row.fill(0x55);
    fillKeyboardRow(state.data(), static_cast<int>(state.size()), row.data());
    for (int dik = 0; dik < 256; ++dik) {
        // The extra ISO key shares the code 0x2B with another key that is up here. The code must
        // still read as down, so the key that is up must not clear it.
        const bool down = dik == 44 || dik == 200 || dik == 0x2B;
        EXPECT_EQ(row[static_cast<size_t>(dik)], down ? 0x80 : 0) << dik;
    }
}

TEST(SdlKeyboard, ReadsTheSystemKeyboardIntoRowZero) {
    auto backend = makeSdlInputBackend();
    InputSystem input(*backend);
    input.initInput();
    input.player(0).configure(0, kDefaultKeys, 1);
    input.pollInput();
    // The first poll acquires the keyboard and the second reads it.
    input.pollInput();
    // no key is pressed on a headless run: the row reads, and reads nothing
    for (int code = 0; code < KeyTable::kCodes; ++code) EXPECT_FALSE(input.table().down(0, code));
}

}  // namespace

/*
 * Runs the input system against a scripted backend whose devices, failures and focus the tests set
 * directly. Start-up opens the keyboard as device 0 and then the joypads in the slots after it.
 * Each poll reads the devices into one row of the key table per device and then updates both
 * players from the row they are configured to use. A device must be acquired before it can be
 * read, and a failed read acquires it for the next poll, so the first poll after start-up sees
 * nothing. Tests that need real input therefore poll once more.
 */
#include "input/input_system.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/game_error.h"
#include "platform/input/scripted/scripted_input_backend.h"

namespace {

using Step = ScriptedInputBackend::Step;

// The position is the game button and the value is the code looked up in the device's row: 208 at
// position 1 is Down, and 44 at position 4 is Shot.
constexpr std::array<uint8_t, kButtonCount> kDefaultKeys = {200, 208, 203, 205, 44, 45, 46, 42};
// On a joypad row, codes 0 to 3 are the directions and the buttons start at 4, so Shot is the
// pad's first button.
constexpr std::array<uint8_t, kButtonCount> kPadKeys = {0, 1, 2, 3, 4, 5, 6, 7};

class InputSystemTest : public testing::Test {
protected:
    ScriptedInputBackend backend;
    // Built from a reference to the backend, so the backend has to be declared first and outlive
    // it.
    InputSystem input{backend};

    void attachPads(int n) {
        // Has to run before initInput(), which is where pads are enumerated.
        for (int i = 0; i < n; ++i) backend.pads.emplace_back();
    }
    // Reads once so that every device is acquired, then once for real.
    void pollTwice() {
        input.pollInput();
        input.pollInput();
    }
};

TEST_F(InputSystemTest, EachFailedStartUpStepHasItsOwnMessage) {
    struct Case {
        Step step;
        const char* message;
    };
    const Case cases[] = {
        {Step::Context, "DirectInputの初期化に失敗しました。"},
        {Step::Keyboard, "キーボードデバイスの初期化に失敗しました。"},
        {Step::KeyboardFormat, "キーボードデバイスのフォーマット設定に失敗しました。"},
        {Step::KeyboardCooperation, "キーボードデバイスの協調レベル設定に失敗しました。"},
        {Step::Enumerate, "ジョイパッドの初期化に失敗しました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedInputBackend failing;
        failing.failStep = c.step;
        InputSystem system(failing);
        try {
            system.initInput();
            // ADD_FAILURE lets the loop go on to the other steps, where FAIL would leave the test.
            ADD_FAILURE() << "no error";
        } catch (const GameError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        system.releaseInputDevices();
        // Releasing after a failed start-up must still close what was opened. Only when the
        // context itself failed is there nothing to release.
        EXPECT_EQ(failing.contextReleases, c.step == Step::Context ? 0 : 1);
    }
}

TEST_F(InputSystemTest, JoypadsTakeTheSlotsInEnumerationOrderUpToEight) {
    attachPads(10);
    input.initInput();
    // The keyboard plus eight joypads; the last two of the ten pads find no slot. Slot 0 is the
    // keyboard's, so pad n sits in slot n + 1.
    EXPECT_EQ(input.deviceCount(), 9);
    for (int slot = 1; slot < 9; ++slot)
        EXPECT_EQ(backend.slotPad[static_cast<size_t>(slot)], slot - 1);
    // every axis of every opened pad gets -1000..1000
    ASSERT_EQ(backend.axisRangeCalls.size(), 16u);
    for (const auto& call : backend.axisRangeCalls) {
        EXPECT_EQ(call.lo, -1000);
        EXPECT_EQ(call.hi, 1000);
    }
}

TEST_F(InputSystemTest, AFailingJoypadStepEndsTheEnumerationQuietly) {
    for (Step step :
         {Step::JoypadCreate, Step::JoypadFormat, Step::Axes, Step::JoypadCooperation}) {
        SCOPED_TRACE(static_cast<int>(step));
        ScriptedInputBackend devices;
        devices.pads.resize(4);
        devices.failStep = step;
        // The second pad fails, which would have had slot 2. The keyboard and the first pad
        // remain, giving a count of 2, and the pads after the failing one are not tried.
        devices.failPad = 1;
        InputSystem system(devices);
        EXPECT_NO_THROW(system.initInput());
        // A joypad problem is not an error for the game, unlike the keyboard steps, which throw.
        EXPECT_EQ(system.deviceCount(), 2);
        EXPECT_EQ(devices.slotPad[1], 0);
        EXPECT_EQ(devices.slotPad[2], -1);  // released
        EXPECT_EQ(devices.releaseCalls[2], 1);
        EXPECT_EQ(devices.slotPad[3], -1);  // never opened
    }
}

TEST_F(InputSystemTest, AFailingAxisRangeStopsOnlyTheAxes) {
    backend.pads.resize(2);
    backend.pads[0].axes = 4;
    backend.failStep = Step::AxisRange;
    // Unlike the other joypad steps, this failure keeps the pad: both pads count and the
    // enumeration goes on to the next.
    backend.failPad = 0;
    backend.failAxis = 1;
    input.initInput();
    EXPECT_EQ(input.deviceCount(), 3);
    // pad 0 stops at axis 1; pad 1 sets both of its axes
    ASSERT_EQ(backend.axisRangeCalls.size(), 4u);
    EXPECT_EQ(backend.axisRangeCalls[1].axis, 1);
    EXPECT_EQ(backend.axisRangeCalls[2].slot, 2);
}

TEST_F(InputSystemTest, JoypadRowFollowsTheAxisThresholdsAndButtons) {
    attachPads(1);
    input.initInput();
    struct Case {
        int x;
        int y;
        std::array<uint8_t, 4> directions;  // up, down, left, right
    };
    // The limit is strict: 500 either way is still centred and 501 counts. Negative y is up, and
    // the two axes are judged separately, so a diagonal sets two directions.
    const Case cases[] = {
        {0, 0, {0, 0, 0, 0}},    {-500, -500, {0, 0, 0, 0}},  {500, 500, {0, 0, 0, 0}},
        {-501, 0, {0, 0, 1, 0}}, {501, 0, {0, 0, 0, 1}},      {0, -501, {1, 0, 0, 0}},
        {0, 501, {0, 1, 0, 0}},  {-1000, 1000, {0, 1, 1, 0}},
    };
    // This poll only acquires the pad; without it the first case would read an empty row.
    input.pollInput();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        backend.pads[0].state.x = c.x;
        backend.pads[0].state.y = c.y;
        input.pollInput();
        for (int e = 0; e < 4; ++e) {
            EXPECT_EQ(input.table().rows[1][e] != 0, c.directions[static_cast<size_t>(e)] != 0)
                << e;
        }
    }
    for (int b = 0; b < JoypadState::kButtons; ++b) {
        // Starting from a fresh state clears the button of the round before, so exactly one is
        // down each time.
        backend.pads[0].state = JoypadState{};
        backend.pads[0].state.buttons[b] = 0x80;
        input.pollInput();
        for (int e = 4; e < KeyTable::kCodes; ++e) {
            // Button b must appear at code 4 + b and at no other code from 4 up.
            EXPECT_EQ(input.table().down(1, e), e == 4 + b) << b << " " << e;
        }
    }
}

TEST_F(InputSystemTest, AnUnreadableDeviceReportsNothingAndIsAcquiredAgain) {
    attachPads(1);
    input.initInput();
    input.player(0).configure(0, kDefaultKeys, 1);
    input.player(1).configure(1, kPadKeys, 4);
    backend.keyboard[44] = 0x80;
    backend.pads[0].state.buttons[0] = 0x80;
    input.pollInput();  // nothing acquired yet: the first reads fail
    EXPECT_FALSE(input.table().down(0, 44));
    EXPECT_FALSE(input.table().down(1, 4));
    // The failed read led to one acquire for each device, which is what lets the next poll
    // succeed.
    EXPECT_EQ(backend.acquireCalls[0], 1);
    EXPECT_EQ(backend.acquireCalls[1], 1);
    input.pollInput();
    EXPECT_TRUE(input.player(0).isState(kButtonShot, InputState::Pressed));
    EXPECT_TRUE(input.player(1).isState(kButtonShot, InputState::Pressed));

    // the window goes to the background
    input.unacquireInputDevices();
    backend.foreground = false;
    // Several polls, so that the button is past Released and has settled at Up.
    for (int f = 0; f < 3; ++f) input.pollInput();
    EXPECT_FALSE(input.table().down(0, 44));
    EXPECT_FALSE(input.table().down(1, 4));
    EXPECT_TRUE(input.player(0).isState(kButtonShot, InputState::Up));
    // and back
    backend.foreground = true;
    // Acquiring here means the very next poll reads real input, where at start-up one poll was
    // lost. The keys were held the whole time, yet they count as newly pressed because the polls
    // in the background saw them as up.
    input.acquireInputDevices();
    input.pollInput();
    EXPECT_TRUE(input.player(0).isState(kButtonShot, InputState::Pressed));
    EXPECT_TRUE(input.player(1).isState(kButtonShot, InputState::Pressed));

    // an unplugged pad reads as nothing down
    backend.pads[0].attached = false;
    // Each device fails on its own: the pad's player gets a release while the keyboard's player
    // goes on holding.
    input.pollInput();
    EXPECT_FALSE(input.table().down(1, 4));
    EXPECT_TRUE(input.player(1).isState(kButtonShot, InputState::Released));
    EXPECT_TRUE(input.player(0).isState(kButtonShot, InputState::Held));
}

TEST_F(InputSystemTest, DeviceOneWithoutAJoypadNeverHasAButtonDown) {
    input.initInput();
    EXPECT_EQ(input.deviceCount(), 1);
    // The player is pointed at a joypad slot that was never filled. Its row must stay empty, with
    // no keyboard codes leaking into it.
    input.player(0).configure(1, kPadKeys, 4);
    for (int k = 0; k < 256; ++k) backend.keyboard[k] = 0x80;
    // Enough frames to go well beyond the first poll, so a long hold is covered too.
    for (int f = 0; f < 40; ++f) {
        input.pollInput();
        for (int b = 0; b < kButtonCount; ++b) EXPECT_FALSE(input.player(0).isDown(b));
        EXPECT_FALSE(input.player(0).pauseKeyDown());
    }
    // Shows that the keyboard really was read. Code 4 is also the Shot code of the pad layout, so
    // only the row keeps the two apart.
    EXPECT_TRUE(input.table().down(0, 4));
}

TEST_F(InputSystemTest, PollUpdatesBothPlayersAndTheyShareTheKeyboard) {
    input.initInput();
    input.player(0).configure(0, kDefaultKeys, 1);
    // 2P on the same keyboard with its own keys
    constexpr std::array<uint8_t, kButtonCount> keys2 = {17, 31, 30, 32, 16, 18, 19, 15};
    input.player(1).configure(0, keys2, 59);
    // The two key sets have no code in common, so each of these keys reaches one player only.
    backend.keyboard[208] = 0x80;  // 1P DOWN
    backend.keyboard[16] = 0x80;   // 2P SHOT
    pollTwice();
    EXPECT_TRUE(input.player(0).isDown(kButtonDown));
    EXPECT_FALSE(input.player(0).isDown(kButtonShot));
    EXPECT_TRUE(input.player(1).isDown(kButtonShot));
    EXPECT_FALSE(input.player(1).isDown(kButtonDown));
    // True if either player matches: Shot comes from the second player here and Down from the
    // first.
    EXPECT_TRUE(input.anyPlayerButton(kButtonShot, InputState::Pressed));
    EXPECT_TRUE(input.anyPlayerButton(kButtonDown, InputState::Pressed));
    EXPECT_FALSE(input.anyPlayerButton(kButtonBomb, InputState::Pressed));
    input.pollInput();
    // The same keys on the next poll turn Pressed into Held.
    EXPECT_TRUE(input.anyPlayerButton(kButtonShot, InputState::Held));
}

TEST_F(InputSystemTest, SuspendPlayerInputsTurnsBothPlayersLiveAndBack) {
    input.initInput();
    // The two modes differ, so each player has to remember its own; one shared saved mode would
    // fail after the suspension ends.
    input.player(0).reset(PlayerInput::kRecorded);
    input.player(1).reset(PlayerInput::kComputer);
    input.suspendPlayerInputs(true);
    EXPECT_EQ(input.player(0).currentMode(), PlayerInput::kLive);
    EXPECT_EQ(input.player(1).currentMode(), PlayerInput::kLive);
    input.suspendPlayerInputs(false);
    EXPECT_EQ(input.player(0).currentMode(), PlayerInput::kRecorded);
    EXPECT_EQ(input.player(1).currentMode(), PlayerInput::kComputer);
}

TEST_F(InputSystemTest, ReleaseClosesEverySlotAndTheContextOnce) {
    attachPads(2);
    input.initInput();
    pollTwice();
    input.releaseInputDevices();
    // The second call must find nothing left to do, and the context count of 1 below shows that it
    // does not release twice.
    input.releaseInputDevices();
    EXPECT_EQ(input.deviceCount(), 0);
    EXPECT_EQ(backend.contextReleases, 1);
    EXPECT_FALSE(backend.contextUp);
    // Slot 0 is the keyboard and slots 1 and 2 are the pads; all are unacquired and closed.
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_FALSE(backend.acquired[static_cast<size_t>(slot)]);
        EXPECT_EQ(backend.slotPad[static_cast<size_t>(slot)], -1);
    }
}

}  // namespace

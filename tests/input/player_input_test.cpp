/*
 * Drives PlayerInput one frame at a time over a KeyTable that the tests fill in by hand, and
 * checks what it makes of it. A key written into the table changes nothing until the next
 * update(), which turns the row of the configured device into button states; keyDown() and
 * pauseKeyDown() read the row directly. reset() picks the mode: live keys, recorded keys, a loaded
 * record or a computer brain. The last three are tied together by a record of one byte per frame,
 * which the file tests save, load and play back, expecting the same states as when it was made.
 */
#include "input/player_input.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/my_file.h"

namespace {

// The default keys: cursor keys, Z, X, C, left Shift; Escape pauses.
constexpr std::array<uint8_t, kButtonCount> kDefaultKeys = {200, 208, 203, 205, 44, 45, 46, 42};
// Passed to configure() as the pause key, apart from the eight button codes, so it has no bit in
// appliedBits().
constexpr uint8_t kEscape = 1;

class PlayerInputTest : public testing::Test {
protected:
    // Declared before input, which is built from it and goes on reading it. Members are built in
    // this order and destroyed in reverse, so the table outlives its reader.
    KeyTable table;
    PlayerInput input{table};

    void SetUp() override { input.configure(0, kDefaultKeys, kEscape); }

    // Changes only row 0 of the fixture's table, so any PlayerInput built on that table with the
    // default keys sees it, but not before its next update(). For example hold(kButtonUp, true)
    // sets rows[0][200] to 0x80.
    void hold(int button, bool down) {
        table.rows[0][kDefaultKeys[static_cast<size_t>(button)]] = down ? 0x80 : 0;
    }
    // Packs the buttons that are down in the layout of a recorded byte, bit i for button i, so the
    // two can be compared directly. Buttons 0 and 6 down give 1 + 64 = 0x41.
    uint8_t appliedBits() const {
        uint8_t bits = 0;
        for (int i = 0; i < kButtonCount; ++i) {
            if (input.isDown(i)) bits = static_cast<uint8_t>(bits | (1 << i));
        }
        return bits;
    }
    // Advances the input itself, so two calls in a row carry on the same hold. The frame numbers
    // it returns start from 0 at each call, not at the press.
    std::vector<int> pressedFrames(int button, int frames) {
        std::vector<int> out;
        for (int f = 0; f < frames; ++f) {
            input.update();
            if (input.isState(button, InputState::Pressed)) out.push_back(f);
        }
        return out;
    }
};

TEST_F(PlayerInputTest, HeldDirectionRepeatsAfterThirtyFramesThenEveryFour) {
    hold(kButtonUp, true);
    hold(kButtonShot, true);
    std::vector<int> up;
    std::vector<int> shot;
    for (int f = 0; f < 70; ++f) {
        input.update();
        if (input.isState(kButtonUp, InputState::Pressed)) up.push_back(f);
        if (input.isState(kButtonShot, InputState::Pressed)) shot.push_back(f);
        // Frame 0 is the press itself. From then on the shot button must stay Held, while the
        // direction shows Pressed again at each repeat and still counts as down.
        if (f > 0) {
            EXPECT_TRUE(input.isState(kButtonShot, InputState::Held)) << f;
        }
        EXPECT_TRUE(input.isDown(kButtonUp)) << f;
    }
    // The first repeat comes 30 frames after the press, the others 4 apart: 30 + 9 * 4 = 66. The
    // next would be frame 70, one past the end of the loop.
    const std::vector<int> expected = {0, 30, 34, 38, 42, 46, 50, 54, 58, 62, 66};
    EXPECT_EQ(up, expected);
    EXPECT_EQ(shot, std::vector<int>{0});
    hold(kButtonUp, false);
    input.update();
    // Released lasts a single frame; the update after it gives Up.
    EXPECT_TRUE(input.isState(kButtonUp, InputState::Released));
    input.update();
    EXPECT_TRUE(input.isState(kButtonUp, InputState::Up));
}

TEST_F(PlayerInputTest, LettingGoRestartsTheRepeatDelay) {
    hold(kButtonLeft, true);
    EXPECT_EQ(pressedFrames(kButtonLeft, 32), (std::vector<int>{0, 30}));
    hold(kButtonLeft, false);
    // The release exists only once an update has seen the key up. Without this call the two holds
    // would run on as one press.
    input.update();
    hold(kButtonLeft, true);
    // The 31 frames just reach the repeat at index 30. A delay that had not started afresh would
    // put it somewhere else.
    EXPECT_EQ(pressedFrames(kButtonLeft, 31), (std::vector<int>{0, 30}));
}

TEST_F(PlayerInputTest, EveryStateFollowsFromTheLastTwoFrames) {
    struct Case {
        bool before;
        bool now;
        InputState expected;
    };
    const Case cases[] = {
        {false, false, InputState::Up},
        {true, false, InputState::Released},
        {false, true, InputState::Pressed},
        {true, true, InputState::Held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << c.now);
        input.reset(PlayerInput::kLive);
        hold(kButtonBomb, c.before);
        // This update makes c.before the last frame, and the one below makes c.now the current
        // frame. For {true, false} the key goes down and then up, which gives Released.
        input.update();
        hold(kButtonBomb, c.now);
        input.update();
        EXPECT_EQ(input.state(kButtonBomb), c.expected);
        // Being down depends on the current frame alone, so it is true for Pressed and Held alike.
        EXPECT_EQ(input.isDown(kButtonBomb), c.now);
    }
}

TEST_F(PlayerInputTest, RecordedModeNeverRepeatsAndAppliesWhatItRecords) {
    input.reset(PlayerInput::kRecorded);
    hold(kButtonUp, true);
    for (int f = 0; f < 70; ++f) {
        hold(kButtonMate, f % 3 == 0);
        hold(kButtonSlow, f >= 10 && f < 20);
        ASSERT_TRUE(input.update());
        if (f > 0) {
            // The loop runs well past frame 30, where live mode would report UP as Pressed again.
            // A recorded game must show a plain Held there.
            EXPECT_TRUE(input.isState(kButtonUp, InputState::Held)) << f;
        }
        // One byte is added per update. The check is fatal because back() below needs a byte to
        // look at.
        ASSERT_EQ(input.recordBytes().size(), static_cast<size_t>(f + 1));
        EXPECT_EQ(input.recordBytes().back(), appliedBits()) << f;
        EXPECT_EQ(input.position(), static_cast<uint32_t>(f + 1));
    }
    EXPECT_EQ(input.recordBytes()[0], 0x41);   // UP and MATE
    // Frame 10 is the first with SLOW, and 10 % 3 = 1 leaves MATE up, so the byte is 0x01 + 0x80.
    EXPECT_EQ(input.recordBytes()[10], 0x81);  // UP and SLOW
}

TEST_F(PlayerInputTest, DeviceWithoutRowsNeverHasAButtonDown) {
    // Codes 0 and 1 are set in each row, and padKeys maps buttons 0 and 1 to them. A device number
    // that slipped onto some other row would therefore show up as buttons held down.
    for (auto& row : table.rows) row[0] = row[1] = 1;
    table.rows[0][44] = 1;
    // Device 1 has a row, cleared below, while the other numbers stand for devices with no row.
    // Both kinds must read as nothing down, and -1 must not be used as an index.
    for (int device : {1, 9, -1, 1000}) {
        SCOPED_TRACE(device);
        std::array<uint8_t, kButtonCount> padKeys = {0, 1, 2, 3, 4, 5, 6, 7};
        table.rows[1][0] = table.rows[1][1] = 0;  // slot 1: a pad that is not there
        input.configure(device, padKeys, 4);
        for (int f = 0; f < 5; ++f) {
            input.update();
            EXPECT_EQ(appliedBits(), 0);
        }
        EXPECT_FALSE(input.keyDown(0));
        EXPECT_FALSE(input.pauseKeyDown());
    }
}

TEST_F(PlayerInputTest, KeyDownReadsTheRawRowOfTheDevice) {
    table.rows[0][59] = 0x80;  // F1
    table.rows[0][kEscape] = 0x80;
    // No update() has run: these calls look at the table as it is now.
    EXPECT_TRUE(input.keyDown(59));
    EXPECT_TRUE(input.pauseKeyDown());
    EXPECT_FALSE(input.keyDown(60));
    std::array<uint8_t, kButtonCount> padKeys = {0, 1, 2, 3, 4, 5, 6, 7};
    // Entries 0 to 3 of a pad row are its directions and its buttons start at 4, so this is the
    // pad's button 3, entry 7. Escape is still marked in row 0, so the false below shows that the
    // pause key moved to the new device's row.
    input.configure(2, padKeys, 4 + 3);
    EXPECT_FALSE(input.pauseKeyDown());
    // Pad entries are marked with 1 and keyboard entries with 0x80; both must count as down.
    table.rows[2][7] = 1;
    EXPECT_TRUE(input.pauseKeyDown());
}

// A scripted brain that logs the order of its calls. Its byte is the number of evaluate() calls
// times 37, so the first frame yields 37 only if evaluate() came before inputBits(); the other
// order would yield 0.
class FakeBrain final : public ICpuBrain {
public:
    FakeBrain(std::vector<std::string>* calls, bool* deleted) : log(calls), gone(deleted) {}
    ~FakeBrain() override { *gone = true; }
    void evaluate() override {
        log->push_back("evaluate");
        ++frame;
    }
    uint8_t inputBits() override {
        log->push_back("inputBits");
        // An inactive brain answers 0 even though evaluate() goes on counting.
        return active ? static_cast<uint8_t>(frame * 37) : 0;
    }
    void setActive(bool on) override { active = on; }

private:
    std::vector<std::string>* log;
    bool* gone;
    int frame = 0;
    bool active = true;
};

TEST_F(PlayerInputTest, ComputerModeRecordsAndAppliesTheBrainsByte) {
    std::vector<std::string> calls;
    bool firstGone = false;
    bool secondGone = false;
    input.setCpu(new FakeBrain(&calls, &firstGone));
    // setCpu() takes over the pointer it is given, so putting in a second brain must delete the
    // first.
    input.setCpu(new FakeBrain(&calls, &secondGone));
    EXPECT_TRUE(firstGone);
    // Comes after setCpu() and must leave the brain in place, or the loop below would see only
    // zeros.
    input.reset(PlayerInput::kComputer);
    hold(kButtonShot, true);  // live keys play no part
    for (int f = 1; f <= 4; ++f) {
        ASSERT_TRUE(input.update());
        EXPECT_EQ(appliedBits(), static_cast<uint8_t>(f * 37));
    }
    input.setCpuActive(false);
    input.update();
    EXPECT_EQ(appliedBits(), 0);
    EXPECT_EQ(input.recordBytes(), (std::vector<uint8_t>{37, 74, 111, 148, 0}));
    // Five updates with two calls each. The check is fatal because the loop reads the calls in
    // pairs and needs an even count.
    ASSERT_EQ(calls.size(), 10u);
    for (size_t i = 0; i < calls.size(); i += 2) {
        EXPECT_EQ(calls[i], "evaluate");
        EXPECT_EQ(calls[i + 1], "inputBits");
    }
    EXPECT_FALSE(secondGone);
}

TEST_F(PlayerInputTest, ComputerModeWithoutABrainHoldsNothing) {
    input.reset(PlayerInput::kComputer);
    hold(kButtonShot, true);
    EXPECT_TRUE(input.update());
    EXPECT_EQ(appliedBits(), 0);
    // A missing brain still records a zero, which keeps the record at one byte per frame.
    EXPECT_EQ(input.recordBytes(), std::vector<uint8_t>{0});
}

// Record files live in the test's temporary folder.
class RecordFileTest : public PlayerInputTest {
protected:
    // The test's name is part of the path, so tests of this fixture do not write over each other's
    // files.
    std::string path = testing::TempDir() + "player_input_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";

    // Removing a file that was never written merely returns an error, so tests that write none
    // need no special case.
    void TearDown() override { std::remove(path.c_str()); }

    // Records frames of a pattern that presses, holds and lets go of every button.
    std::vector<uint8_t> recordPattern(PlayerInput& p, int frames) {
        p.reset(PlayerInput::kRecorded);
        for (int f = 0; f < frames; ++f) {
            // Button b changes every b + 1 frames: button 0 is down on odd frames, button 7 in
            // frames 8 to 15, 24 to 31 and so on. The keys go into the fixture's table, so p has
            // to be built on that one.
            for (int b = 0; b < kButtonCount; ++b) hold(b, ((f / (b + 1)) & 1) != 0);
            p.update();
        }
        return p.recordBytes();
    }
    // An empty vector leaves an empty file. A failed check here ends only this helper, not the
    // test that called it.
    void writeFile(const std::vector<uint8_t>& bytes) {
        MyFile f;
        ASSERT_TRUE(f.open(path.c_str(), "wb"));
        ASSERT_EQ(f.write(bytes.data(), static_cast<int>(bytes.size())),
                  static_cast<int>(bytes.size()));
    }
};

TEST_F(RecordFileTest, SaveThenLoadReplaysTheSameStates) {
    // No key is ever held in this table, so the states of the replay can only come from the file.
    KeyTable otherTable;
    PlayerInput recorder{table};
    recorder.configure(0, kDefaultKeys, kEscape);
    std::vector<InputState> recorded;
    recorder.reset(PlayerInput::kRecorded);
    for (int f = 0; f < 100; ++f) {
        for (int b = 0; b < kButtonCount; ++b) hold(b, ((f / (b + 1)) & 1) != 0);
        recorder.update();
        for (int b = 0; b < kButtonCount; ++b) recorded.push_back(recorder.state(b));
    }
    {
        MyFile f;
        ASSERT_TRUE(f.open(path.c_str(), "wb"));
        // These four bytes go out before the key is set. The reader below follows the same steps:
        // it skips four bytes, then sets the same key.
        f.write("RPF1", 4);
        f.setKey(1);  // the replays' scrambling
        ASSERT_TRUE(recorder.save(f));
        // A second copy right behind the first, to show that load() stops exactly where its block
        // ends.
        ASSERT_TRUE(recorder.save(f));
    }
    PlayerInput replay{otherTable};
    replay.configure(0, kDefaultKeys, kEscape);
    MyFile f;
    ASSERT_TRUE(f.open(path.c_str(), "rb"));
    f.seek(4, SEEK_SET);
    f.setKey(1);
    replay.reset(PlayerInput::kReplayed);
    ASSERT_TRUE(replay.load(f));
    EXPECT_EQ(replay.recordBytes(), recorder.recordBytes());
    std::vector<InputState> replayed;
    for (int frame = 0; frame < 100; ++frame) {
        EXPECT_FALSE(replay.playbackFinished());
        ASSERT_TRUE(replay.update());
        for (int b = 0; b < kButtonCount; ++b) replayed.push_back(replay.state(b));
    }
    EXPECT_EQ(replayed, recorded);
    // the second block follows the first
    EXPECT_EQ(f.tell(), 4 + 4 + 100);
    ASSERT_TRUE(replay.load(f));
    EXPECT_EQ(replay.recordBytes().size(), 100u);
}

TEST_F(RecordFileTest, ReplayRunningOutReportsFalseAndKeepsTheStates) {
    PlayerInput recorder{table};
    recorder.configure(0, kDefaultKeys, kEscape);
    recorder.reset(PlayerInput::kRecorded);
    hold(kButtonBomb, true);
    recorder.update();
    recorder.update();
    {
        MyFile f;
        ASSERT_TRUE(f.open(path.c_str(), "wb"));
        ASSERT_TRUE(recorder.save(f));
    }
    MyFile f;
    ASSERT_TRUE(f.open(path.c_str(), "rb"));
    input.reset(PlayerInput::kReplayed);
    ASSERT_TRUE(input.load(f));
    EXPECT_TRUE(input.update());
    EXPECT_TRUE(input.update());
    // The record counts as finished as soon as its last byte has been used, before any update()
    // has failed.
    EXPECT_TRUE(input.playbackFinished());
    EXPECT_FALSE(input.update());
    EXPECT_FALSE(input.update());
    // The failed updates changed nothing: BOMB was Pressed, then Held on the second frame, and
    // stays Held with the position at 2.
    EXPECT_TRUE(input.isState(kButtonBomb, InputState::Held));
    EXPECT_EQ(input.position(), 2u);
}

TEST_F(RecordFileTest, SuspendInTheMiddleOfAReplayResumesWhereItStood) {
    const std::vector<uint8_t> bytes = recordPattern(input, 60);
    // A record file made by hand: the length 60 as four bytes, lowest first, then one byte per
    // frame.
    std::vector<uint8_t> file = {60, 0, 0, 0};
    file.insert(file.end(), bytes.begin(), bytes.end());
    writeFile(file);

    // an uninterrupted replay gives the expected states
    std::vector<InputState> straight;
    {
        MyFile f;
        ASSERT_TRUE(f.open(path.c_str(), "rb"));
        input.reset(PlayerInput::kReplayed);
        ASSERT_TRUE(input.load(f));
        for (int frame = 0; frame < 60; ++frame) {
            input.update();
            for (int b = 0; b < kButtonCount; ++b) straight.push_back(input.state(b));
        }
    }
    MyFile f;
    ASSERT_TRUE(f.open(path.c_str(), "rb"));
    input.reset(PlayerInput::kReplayed);
    ASSERT_TRUE(input.load(f));
    std::vector<InputState> interrupted;
    for (int frame = 0; frame < 60; ++frame) {
        // Frames 0 to 24 have been played by now, so the position is 25 and has to be 25 again
        // after the break.
        if (frame == 25) {
            std::array<InputState, kButtonCount> before;
            for (int b = 0; b < kButtonCount; ++b) before[static_cast<size_t>(b)] = input.state(b);
            input.suspend(true);
            EXPECT_EQ(input.currentMode(), PlayerInput::kLive);
            for (int b = 0; b < kButtonCount; ++b) hold(b, true);
            // With all buttons held for 40 frames the live game runs past the repeat delay of 30,
            // so both states and repeat counters differ from the replay's and must be put back.
            for (int live = 0; live < 40; ++live) input.update();
            EXPECT_TRUE(input.isState(kButtonShot, InputState::Held));
            EXPECT_EQ(input.position(), 25u);
            input.suspend(false);
            EXPECT_EQ(input.currentMode(), PlayerInput::kReplayed);
            for (int b = 0; b < kButtonCount; ++b) {
                EXPECT_EQ(input.state(b), before[static_cast<size_t>(b)]);
            }
        }
        input.update();
        for (int b = 0; b < kButtonCount; ++b) interrupted.push_back(input.state(b));
    }
    EXPECT_EQ(interrupted, straight);
}

TEST_F(RecordFileTest, SuspendRestoresTheRepeatCountersOfLivePlay) {
    hold(kButtonRight, true);
    EXPECT_EQ(pressedFrames(kButtonRight, 20), std::vector<int>{0});
    input.suspend(true);
    // Letting go during the break would restart the repeat delay if the counters were not put
    // back. The key is held again before the next live update, so the resumed game never sees the
    // release.
    hold(kButtonRight, false);
    pressedFrames(kButtonRight, 5);
    input.suspend(false);
    hold(kButtonRight, true);
    // counted on from frame 19: the repeat comes 11 frames later
    EXPECT_EQ(pressedFrames(kButtonRight, 12), std::vector<int>{10});
}

TEST_F(RecordFileTest, LoadRefusesALengthOutsideTheBytesLeft) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
        size_t size;
    };
    // The first four bytes are the length, lowest byte first. Four times 0xFF is -1 as a signed
    // number, and FF FF FF 7F is 2147483647, far more than the two bytes that follow.
    const Case cases[] = {
        {"empty record", {0, 0, 0, 0}, true, 0},
        {"exactly the bytes left", {3, 0, 0, 0, 1, 2, 3}, true, 3},
        {"fewer than announced", {4, 0, 0, 0, 1, 2, 3}, false, 0},
        {"negative", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, false, 0},
        {"huge", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2}, false, 0},
        {"no room for the length", {1, 0}, false, 0},
        {"nothing at all", {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        MyFile f;
        ASSERT_TRUE(f.open(path.c_str(), "rb"));
        input.reset(PlayerInput::kReplayed);
        EXPECT_EQ(input.load(f), c.accepted);
        EXPECT_EQ(input.recordBytes().size(), c.size);
        EXPECT_EQ(input.position(), 0u);
        // A refused load leaves an empty record, so playback is over at once and update() reports
        // false.
        if (!c.accepted) {
            EXPECT_TRUE(input.playbackFinished());
            EXPECT_FALSE(input.update());
        }
    }
}

TEST_F(RecordFileTest, LoadOfAClosedFileIsRefused) {
    // Never opened: both directions must report failure through their result.
    MyFile f;
    EXPECT_FALSE(input.load(f));
    EXPECT_FALSE(input.save(f));
}

}  // namespace

// The computer brain: its SHOT and BOMB rhythm, the home and dodge scores, the first strict
// maximum, an inactive brain, and its bytes through the computer mode of PlayerInput.
#include "field/cpu_brain.h"

#include <array>

#include "field_support.h"
#include "input/player_input.h"

namespace field_test {
namespace {

Fixed fi(int i) { return Fixed::fromInt(i); }

using Scores = std::array<int, 4>;  // right, down, left, up

Scores scoresOf(const CpuModule& m) {
    return {m.scores()[0], m.scores()[1], m.scores()[2], m.scores()[3]};
}

class CpuBrainTest : public ::testing::Test {
protected:
    // Story fields: side 0's player steered by input, side 1 the scripted opponent.
    void SetUp() override { fresh(); }
    void fresh() { sim_ = makeSim({}, {}); }
    PlayField& field(int side) { return sim_->field(side); }
    void place(int side, int x, int y) {
        PlayerCore* p = field(side).player();
        p->move(fi(x) - p->x(), fi(y) - p->y());
    }
    // A resting bullet of the opposing field at the offset from side 0's player.
    void threat(Fixed dx, Fixed dy, int row = kDot) {
        const PlayerCore* p = field(0).player();
        field(1).spawnBullet(p->x() + dx, p->y() + dy, row, Fixed{}, Fixed{});
    }
    void threat(int dx, int dy) { threat(fi(dx), fi(dy)); }
    std::unique_ptr<fieldsim::FieldSim> sim_;
};

TEST_F(CpuBrainTest, ShotAndBombFollowTheRhythm) {
    CpuBrain brain(&field(0));
    // frame -> SHOT down, BOMB down
    struct Case {
        int frame;
        bool shot, bomb;
    };
    const Case cases[] = {
        {1, true, false},     {119, true, false},  {120, false, false}, {121, true, false},
        {122, false, false},  {179, true, false},  {180, false, false}, {181, true, false},
        {720, false, false},  {899, true, false},  {900, false, true},  {901, true, false},
        {1080, false, false}, {1800, false, true},
    };
    std::array<uint8_t, 1801> bytes{};
    for (int f = 1; f <= 1800; ++f) bytes[static_cast<size_t>(f)] = brain.inputBits();
    for (const Case& c : cases) {
        const uint8_t b = bytes[static_cast<size_t>(c.frame)];
        EXPECT_EQ((b & CpuBrain::kShotBit) != 0, c.shot) << "frame " << c.frame;
        EXPECT_EQ((b & CpuBrain::kBombBit) != 0, c.bomb) << "frame " << c.frame;
    }
    int shots = 0, bombs = 0;
    for (int f = 1; f <= 900; ++f) {
        const uint8_t b = bytes[static_cast<size_t>(f)];
        shots += (b & CpuBrain::kShotBit) != 0;
        bombs += (b & CpuBrain::kBombBit) != 0;
        // one direction (right: every score is 0), never MATE or SLOW
        ASSERT_EQ(b & 0xCF, 8) << "frame " << f;
    }
    EXPECT_EQ(shots, 5 * (119 + 30));
    EXPECT_EQ(bombs, 1);
}

TEST_F(CpuBrainTest, AtHomeWithoutThreatsEveryScoreIsZeroAndRightIsPressed) {
    place(0, 120, 240);
    CpuBrain brain(&field(0));
    brain.evaluate();
    EXPECT_EQ(scoresOf(brain.module(0)), (Scores{0, 0, 0, 0}));
    EXPECT_EQ(scoresOf(brain.module(1)), (Scores{0, 0, 0, 0}));
    EXPECT_EQ(scoresOf(brain), (Scores{0, 0, 0, 0}));
    EXPECT_EQ(brain.inputBits(), 8 + 16);
}

TEST_F(CpuBrainTest, HomeScoresPullTowardTheHomePointOfTheHalf) {
    struct Case {
        const char* name;
        int side, x, y;
        int weight;
        Scores scores;
    };
    const Case cases[] = {
        // dx 30, dy -40, total 50
        {"up and right", 0, 90, 280, 600, {360, 0, 0, 480}},
        // sqrt(8) = 2.83 is truncated to 2
        {"total truncated", 0, 118, 238, 600, {600, 600, 0, 0}},
        // dx 0 counts as left
        {"straight below", 0, 120, 300, 600, {0, 0, 0, 600}},
        // within 40 pixels of the border: edge distance -20
        {"near the border", 0, 20, 240, 1200, {1200, 0, 0, 0}},
        // exactly 40 pixels away is not above -40
        {"40 from the border", 0, 40, 240, 600, {600, 0, 0, 0}},
        {"side 1 home is 520", 1, 500, 240, 600, {600, 0, 0, 0}},
        // a product beyond 32 bits stays in range
        {"far off the screen", 0, -1900000, 240, 1200, {1200, 0, 0, 0}},
        // dx -40, dy 40, total 56.6 truncated
        {"side 1 beyond home", 1, 560, 200, 600, {0, 428, 428, 0}},
    };
    for (const Case& c : cases) {
        place(c.side, c.x, c.y);
        CpuHomeModule home(&field(c.side));
        home.evaluate();
        EXPECT_EQ(home.scoreWeight(), c.weight) << c.name;
        EXPECT_EQ(scoresOf(home), c.scores) << c.name;
    }
}

TEST_F(CpuBrainTest, DodgeScoresAvoidTheOpposingFieldsObjectsCloseBy) {
    struct Threat {
        Fixed dx, dy;
        int row;
    };
    struct Case {
        const char* name;
        std::vector<Threat> threats;
        Scores scores;
    };
    const std::vector<Case> cases = {
        {"none", {}, {0, 0, 0, 0}},
        {"20 px right", {{fi(20), fi(0), kDot}}, {0, 1000, 1000, 1000}},
        {"60 px left", {{fi(-60), fi(0), kDot}}, {1000, 1000, 0, 1000}},
        {"target below", {{fi(0), fi(30), kTarget}}, {1000, 0, 1000, 1000}},
        // d 28.28: w 92; cos 45 raw 724 x 92 gives 65
        {"diagonal", {{fi(20), fi(20), kDot}}, {293, 293, 1000, 1000}},
        // two threats: total 200
        {"right and below", {{fi(20), fi(0), kDot}, {fi(0), fi(20), kDot}}, {500, 500, 1000, 1000}},
        {"120 px away is out of reach", {{fi(120), fi(0), kDot}}, {0, 0, 0, 0}},
        // d 119.4 rounds to 119: weight 1
        {"just within reach",
         {{Fixed::fromRaw(119 * 1024 + 400), fi(0), kDot}},
         {0, 1000, 1000, 1000}},
        // d 119.6 rounds to 120: weight 0, so nothing counts
        {"rounded to the reach", {{Fixed::fromRaw(119 * 1024 + 600), fi(0), kDot}}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        fresh();
        for (const Threat& t : c.threats) threat(t.dx, t.dy, t.row);
        CpuDodgeModule dodge(&field(0));
        dodge.evaluate();
        EXPECT_EQ(dodge.scoreWeight(), 1000) << c.name;
        EXPECT_EQ(scoresOf(dodge), c.scores) << c.name;
    }
}

TEST_F(CpuBrainTest, OnlyTheOpposingFieldsBulletsAndTargetsCount) {
    // the own field's bullet and the opposing field's shot right beside the player
    field(0).spawnBullet(fi(84), fi(240), kDot, Fixed{}, Fixed{});
    field(1).spawnShot(fi(84), fi(240), kShot, Fixed{}, Fixed{}, false);
    CpuDodgeModule dodge(&field(0));
    dodge.evaluate();
    EXPECT_EQ(scoresOf(dodge), (Scores{0, 0, 0, 0}));
}

TEST_F(CpuBrainTest, TheFirstStrictMaximumPicksTheDirection) {
    // At home, so the dodge scores alone steer (halved by the combination).
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> threats;
        Scores combined;
        uint8_t direction;
    };
    const std::vector<Case> cases = {
        {"all equal: right", {}, {0, 0, 0, 0}, 8},
        {"right blocked: down before left and up", {{20, 0}}, {0, 500, 500, 500}, 2},
        {"below blocked: right first", {{0, 20}}, {500, 0, 500, 500}, 8},
        {"right and below blocked: left", {{20, 0}, {0, 20}}, {250, 250, 500, 500}, 4},
        {"three blocked: up", {{20, 0}, {0, 20}, {-20, 0}}, {333, 333, 333, 500}, 1},
    };
    for (const Case& c : cases) {
        fresh();
        place(0, 120, 240);
        for (const auto& [dx, dy] : c.threats) threat(dx, dy);
        CpuBrain brain(&field(0));
        brain.evaluate();
        EXPECT_EQ(scoresOf(brain), c.combined) << c.name;
        EXPECT_EQ(brain.inputBits() & 0x0F, c.direction) << c.name;
    }
}

TEST_F(CpuBrainTest, TheHomePullRightBeatsABulletOnTheRightOnlyAbove1000) {
    // A bullet 20 px right: combined right = (0 + home) / 2 against down = (1000 + 0) / 2.
    struct Case {
        int x;
        Scores combined;
        uint8_t direction;
    };
    const Case cases[] = {
        {20, {600, 500, 500, 500}, 8},  // near the border: home right 1200
        {70, {300, 500, 500, 500}, 2},  // home right 600: right is avoided
    };
    for (const Case& c : cases) {
        fresh();
        place(0, c.x, 240);
        threat(20, 0);
        CpuBrain brain(&field(0));
        brain.evaluate();
        EXPECT_EQ(scoresOf(brain), c.combined) << c.x;
        EXPECT_EQ(brain.inputBits() & 0x0F, c.direction) << c.x;
    }
}

TEST_F(CpuBrainTest, AnInactiveBrainGivesZeroAndKeepsItsRhythm) {
    CpuBrain brain(&field(0));
    for (int f = 0; f < 119; ++f) brain.inputBits();
    brain.setActive(false);
    for (int f = 0; f < 500; ++f) {
        brain.evaluate();
        ASSERT_EQ(brain.inputBits(), 0);
    }
    brain.setActive(true);
    EXPECT_EQ(brain.inputBits(), 8);  // frame 120: SHOT up
}

TEST_F(CpuBrainTest, PlayerInputInComputerModeAppliesAndRecordsTheBrainsBytes) {
    KeyTable keys;
    PlayerInput input(keys);
    place(0, 120, 240);
    threat(20, 0);
    input.setCpu(new CpuBrain(&field(0)));
    input.reset(PlayerInput::kComputer);
    ASSERT_TRUE(input.update());
    EXPECT_TRUE(input.isDown(kButtonDown));
    EXPECT_TRUE(input.isState(kButtonShot, InputState::Pressed));
    EXPECT_FALSE(input.isDown(kButtonRight) || input.isDown(kButtonLeft) ||
                 input.isDown(kButtonUp) || input.isDown(kButtonBomb) ||
                 input.isDown(kButtonMate) || input.isDown(kButtonSlow));
    input.setCpuActive(false);
    ASSERT_TRUE(input.update());
    for (int b = 0; b < kButtonCount; ++b) EXPECT_FALSE(input.isDown(b)) << b;
    EXPECT_EQ(input.recordBytes(), (std::vector<uint8_t>{2 + 16, 0}));
}

}  // namespace
}  // namespace field_test

// The companions: gained, used, rotated and following the player's trail.
#include "field/magic_circle.h"
#include "player_support.h"

namespace field_test {
namespace {

using fieldsim::kLeft;
using fieldsim::kRight;

Fixed fi(int i) { return Fixed::fromInt(i); }

std::vector<int> types(const Player& p) {
    std::vector<int> v;
    for (int i = 0; i < p.activeMateCount(); ++i) v.push_back(p.activeMateType(i));
    return v;
}

TEST(Mates, RotationMovesTheFrontToTheBack) {
    struct Case {
        std::initializer_list<int> start;
        std::vector<int> after;
        int first, second;
    };
    for (const Case& c : {Case{{}, {}, -1, -1}, Case{{2}, {2}, 2, -1},
                          Case{{0, 1, 2}, {1, 2, 0}, 1, 2}, Case{{3, 1}, {1, 3}, 1, 3}}) {
        Game g(0, 1, c.start);
        g.step(fieldsim::kMate);  // MATE pressed
        g.step(fieldsim::kMate);  // held: no second turn
        EXPECT_EQ(types(g.player()), c.after);
        EXPECT_EQ(g.panel().firstMark(), c.first);
        EXPECT_EQ(g.panel().secondMark(), c.second);
    }
}

TEST(Mates, UsingTheOnlyCompanionEmptiesTheMarks) {
    Game g(0, 1, {2});
    const Mate* m = g.player().activeMate(0);
    g.player().useMate(Fixed{});
    EXPECT_EQ(g.player().activeMateCount(), 0);
    EXPECT_EQ(g.player().freeMateCount(), 4);
    EXPECT_EQ(g.panel().firstMark(), -1);
    EXPECT_EQ(g.panel().secondMark(), -1);
    EXPECT_EQ(g.sounds(29), 1);
    EXPECT_EQ(childOf(g.player()), (Child{281, 20, 512, 0}));
    // The player's own circle: character 0, radius 128, 30 frames to grow, 90 to hold.
    const auto& circle = static_cast<const MagicCircle&>(*g.field().circle());
    EXPECT_FALSE(circle.isFinished());
    EXPECT_EQ(circle.character(), 0);
    // Level 0 still starts the companion's entry, with argument 0.
    g.step();
    EXPECT_EQ(g.reg(1), 1);
    EXPECT_EQ(g.reg(2), 0);
    EXPECT_EQ(g.reg(3), 2);
    // A used companion keeps its place while it waits; nothing uses it now.
    const Fixed x = m->x(), y = m->y();
    for (int f = 0; f < 5; ++f) g.step(kRight);
    EXPECT_EQ(m->x(), x);
    EXPECT_EQ(m->y(), y);
    g.player().useMate(Fixed{});  // none left: nothing
    g.step();
    EXPECT_EQ(g.reg(1), 1);
    // A later gain puts it at the player.
    g.player().addMate(1);
    EXPECT_EQ(g.player().activeMate(0)->x(), g.player().x());
}

TEST(Mates, AGainWithFourInPlayDrawsNoNumber) {
    Game g(0, 1, {0, 1, 2, 3});
    const int r = g.field().scriptRandom().current();
    g.player().addMate(-1);
    g.player().addMate(2);
    EXPECT_EQ(types(g.player()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(g.field().scriptRandom().current(), r);
}

TEST(Mates, ARandomCompanionComesFromTheScriptGenerator) {
    Game g(0);
    Random copy = g.field().scriptRandom();
    g.player().addMate(-1);
    const int expected = (copy.below(fi(4)) - 0.5).toInt();
    EXPECT_EQ(g.player().activeMateType(0), expected);
    EXPECT_EQ(g.field().scriptRandom().current(), copy.current());
    // The scripted opponent gains none.
    g.player(1).addMate(-1);
    EXPECT_EQ(g.player(1).activeMateCount(), 0);
    EXPECT_EQ(g.field(1).scriptRandom().current(), 1);
}

TEST(Mates, FollowTheTrailOrItsOldestPoint) {
    Game g(0);
    Player& p = g.player();
    for (int f = 0; f < 3; ++f) g.step(kRight);  // 3 moves: the trail holds 4 points
    ASSERT_EQ(p.trailSize(), 4);
    ASSERT_EQ(p.x(), fi(76));
    p.addMate(0);
    g.step();
    // Fewer than 7 points: the oldest, the start position; a quarter of the way, truncated.
    const Mate* m = p.activeMate(0);
    EXPECT_EQ(m->x(), fi(73));
    g.step();
    EXPECT_EQ(m->x(), fi(76) - fi(3) - Fixed::fromRaw((9 * 1024) / 4));
    // Standing still, it settles on its point, within the three raw steps that a truncated
    // quarter never closes.
    for (int f = 0; f < 60; ++f) g.step();
    EXPECT_LT(fixedAbs(m->x() - fi(64)).raw, 4);
    // After 6 more moves companion i follows point 6 (i + 1).
    for (int f = 0; f < 20; ++f) g.step(kRight);
    p.addMate(1);
    for (int f = 0; f < 60; ++f) g.step();
    EXPECT_EQ(p.trailPoint(6).x, 156 - 24);
    EXPECT_LT(fixedAbs(p.activeMate(0)->x() - fi(p.trailPoint(6).x)).raw, 4);
    EXPECT_LT(fixedAbs(p.activeMate(1)->x() - fi(p.trailPoint(12).x)).raw, 4);
}

TEST(Mates, TheTrailKeepsAtMost39Points) {
    Game g(0);
    for (int f = 0; f < 50; ++f) g.step(f % 2 == 0 ? kRight : kLeft);
    EXPECT_EQ(g.player().trailSize(), Player::kTrailPoints);
    g.step();  // standing still adds nothing
    EXPECT_EQ(g.player().trailSize(), Player::kTrailPoints);
}

TEST(Mates, ContinueGivesSevenLivesAndTwoCompanions) {
    Game g(0, 1, {}, 1);
    g.player().giveStartMates();
    EXPECT_EQ(g.player().lives(), 7);
    EXPECT_EQ(g.player().activeMateCount(), 2);
}

TEST(Mates, CompanionsAreDrawnBeforeThePlayerWhichBlinksWhileInvincible) {
    Game g(0, 1, {0, 1}, 3);
    Player& p = g.player();
    std::vector<uint16_t> list = drawnIndices(*g.field().batch());
    const int second = findSprite(list, *p.activeMate(1));
    ASSERT_GE(second, 0);
    EXPECT_EQ(findSprite(list, *p.activeMate(0)), second + 1);
    EXPECT_EQ(findSprite(list, p), second + 2);
    p.hit(1);
    std::vector<int> shown;
    for (int f = 0; f < 8; ++f) {
        g.step();
        list = drawnIndices(*g.field().batch());
        EXPECT_GE(findSprite(list, *p.activeMate(0)), 0);
        shown.push_back(findSprite(list, p) >= 0 ? p.invincibleFrames() % 4 : -1);
    }
    // Two frames on, two off: it shows while the frames left modulo 4 are 0 or 1.
    for (int v : shown) EXPECT_TRUE(v == -1 || v == 0 || v == 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), -1), 4);
}

}  // namespace
}  // namespace field_test

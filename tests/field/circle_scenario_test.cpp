// A companion's attack on the two-field simulator: the player's magic circle opens round it and
// turns the ring of the opponent's bullets inside into items, which fly to the player and score.
#include <map>

#include "field/magic_circle.h"
#include "player_support.h"

namespace field_test {
namespace {

// 24 still bullets on a ring of radius 100 round the side-0 player at (64, 240).
const char* kRing = R"(
bullet Still<1> {
    func Action(a) { moveTo(0, 576 - 100 * cos(a), 240 + 100 * sin(a)); wait 100000; }
}
bullet Phase00 {
    func Action() {
        var i;
        for (i = 0; i < 24; i++) { new Still(i * 15); }
        wait 100000;
    }
}
)";

TEST(CircleScenario, ACompanionsCircleCancelsARingIntoItemsThatScore) {
    fieldsim::SimSetup setup;
    setup.phases = {"Phase00"};
    setup.startMates[0][0] = 1;
    auto sim = makeSim(setup, {{kOpponentImage, kRing}, {kPlayerImage0, kPlayerProbe}});
    for (int f = 0; f < 3; ++f) sim->step(0, 0);
    PlayField& f1 = sim->field(1);
    ASSERT_EQ(f1.list(PlayField::kBullets).size(), 24);
    const auto& circle = static_cast<const MagicCircle&>(*sim->field(0).circle());
    ASSERT_TRUE(circle.isFinished());

    sim->step(fieldsim::kBomb, 0);  // a tap: released the next frame
    std::map<int, int> itemScores;  // pool index -> the score its item row pays
    int collected = 0;
    bool grewPastTheRing = false;
    for (int f = 0; f < 200; ++f) {
        sim->step(0, 0);
        grewPastTheRing |= circle.radius() > Fixed::fromInt(101);
        for (const auto& e : sim->sounds().events()) collected += e.sound == 23;
        for (const Bullet* b = f1.list(PlayField::kBullets).front(); b != nullptr;
             b = b->listNext) {
            if (b->state() == Bullet::kItem) itemScores.emplace(b->poolIndex, b->score());
        }
    }
    EXPECT_TRUE(grewPastTheRing);
    EXPECT_TRUE(circle.isFinished());
    EXPECT_EQ(sim->player(0).activeMateCount(), 0);
    EXPECT_EQ(sim->field(0).sharedReg(1).toInt(), 1);  // the companion's entry ran
    EXPECT_EQ(itemScores.size(), 24u);                 // the whole ring
    EXPECT_EQ(collected, 24);
    EXPECT_EQ(f1.list(PlayField::kBullets).size(), 0);
    int paid = 0;
    for (const auto& [index, score] : itemScores) {
        EXPECT_GE(score, 10);  // rows 340..343 score 10..13
        EXPECT_LE(score, 13);
        paid += score;
    }
    EXPECT_EQ(sim->panel(0).targetScore(), paid);
    EXPECT_EQ(sim->player(0).lives(), 3);  // nothing hit the player
}

}  // namespace
}  // namespace field_test

// The field's pool, lists, spawns, stage start and the field-wide operations.
#include "core/game_error.h"
#include "core/trig.h"
#include "field_support.h"
#include "gfx/sprite_batch.h"

namespace field_test {
namespace {

Fixed fi(int i) { return Fixed::fromInt(i); }

// Walks the list from its front along listNext, so the result gives the order of the objects as
// well as their number. An empty list gives an empty vector.
std::vector<int> poolOrder(const BulletList& l) {
    std::vector<int> v;
    for (const Bullet* b = l.front(); b != nullptr; b = b->listNext) v.push_back(b->poolIndex);
    return v;
}

// SetUp builds a new simulator with default settings and no script images for each test, so pool
// order, generators and registers start from the same state every time.
class PlayFieldTest : public ::testing::Test {
protected:
    void SetUp() override { sim_ = makeSim({}, {}); }
    PlayField& field(int side) { return sim_->field(side); }
    std::unique_ptr<fieldsim::FieldSim> sim_;
};

TEST_F(PlayFieldTest, EveryObjectStartsFreeInPoolOrder) {
    EXPECT_EQ(field(0).freeList().size(), PlayField::kPoolSize);
    const std::vector<int> order = poolOrder(field(0).freeList());
    for (int i = 0; i < PlayField::kPoolSize; ++i) ASSERT_EQ(order[static_cast<size_t>(i)], i);
}

TEST_F(PlayFieldTest, TheSignOfTheRowsHitPointsChoosesTheList) {
    // Zero hit points still count as a target here. Only a negative row, such as the -3 of kBig,
    // goes to the bullet list, with its sign dropped to give the damage.
    Bullet* t = field(0).spawnBullet(fi(100), fi(100), kTargetNoHp, Fixed{}, Fixed{});
    Bullet* b = field(0).spawnBullet(fi(100), fi(100), kBig, Fixed{}, Fixed{});
    Bullet* s = field(0).spawnShot(fi(100), fi(100), kShot, Fixed{}, Fixed{}, true);
    EXPECT_EQ(t->listId, PlayField::kTargets);
    EXPECT_EQ(b->listId, PlayField::kBullets);
    EXPECT_EQ(b->hitPoints(), 3);  // row -3 deals 3
    EXPECT_EQ(s->listId, PlayField::kShots);
    EXPECT_EQ(s->state(), Bullet::kHoming);
}

TEST_F(PlayFieldTest, AStageStartReturnsTheListsBehindTheFreeObjects) {
    PlayField& f = field(0);
    Bullet* target = f.spawnBullet(fi(100), fi(100), kTarget, Fixed{}, Fixed{});   // pool 0
    Bullet* bullet = f.spawnBullet(fi(100), fi(100), kDot, Fixed{}, Fixed{});      // pool 1
    Bullet* shot = f.spawnShot(fi(100), fi(100), kShot, Fixed{}, Fixed{}, false);  // pool 2
    Bullet* bullet2 = f.spawnBullet(fi(100), fi(100), kDot, Fixed{}, Fixed{});     // pool 3
    // The four spawns took pool objects 0 to 3 from the front of the free list, so object 4 leads
    // what is free when the start runs. The pointers above stay readable because the objects
    // belong to the pool.
    f.start(1, 0);
    EXPECT_TRUE(target->gone() && bullet->gone() && shot->gone() && bullet2->gone());
    const std::vector<int> order = poolOrder(f.freeList());
    ASSERT_EQ(order.size(), static_cast<size_t>(PlayField::kPoolSize));
    // The 2,396 that were free, then list 0 (1, 3), list 1 (0), list 2 (2).
    EXPECT_EQ(order[0], 4);
    // The untouched objects 4 to 2399 fill positions 0 to 2395, so the returned ones can only
    // stand in the last four places.
    EXPECT_EQ(order[2395], 2399);
    EXPECT_EQ(std::vector<int>(order.end() - 4, order.end()), (std::vector<int>{1, 3, 0, 2}));
    for (int r = 0; r < 4; ++r) EXPECT_EQ(f.sharedReg(r), Fixed{});
}

// The objects a start takes back leave the grids with their lists: a collision pass before the
// next update finds nothing of the old stage.
TEST_F(PlayFieldTest, AStageStartEmptiesTheGrids) {
    // Objects of side 1 collide with the player of side 0, who stands at (64, 240), so this bullet
    // lies right on top of that player.
    Bullet* ghost = field(1).spawnBullet(fi(64), fi(240), kBig, Fixed{}, Fixed{});
    ghost->onCall();
    field(0).update();
    field(1).update();
    // Shows that the update really entered the bullet. Without this, the empty grids checked below
    // would prove nothing about the start.
    ASSERT_EQ(field(1).grid(0).count(), 1);
    sim_->start();
    for (int s = 0; s < 2; ++s) {
        for (int g = 0; g < PlayField::kListCount; ++g) {
            EXPECT_EQ(field(s).grid(g).count(), 0);
            // The cells are walked as well as the counter, because a count of zero alone would not
            // reveal an object still linked in a cell.
            for (int c = 0; c < CollisionGrid::kCells; ++c) {
                EXPECT_TRUE(field(s).grid(g).cell(c).empty()) << s << " " << g << " " << c;
            }
        }
    }
    // No update runs between the start and this pass, so the collision works on the grids just as
    // the start left them.
    field(1).collide();
    EXPECT_EQ(sim_->player(0).hitPoints(), 3);  // at (64, 240) again, where the old bullet was
}

TEST_F(PlayFieldTest, ParticlesNeedRoomForAllOfThem) {
    PlayField& f = field(0);
    // Takes 2,385 of the 2,400 objects, which leaves exactly 15 free: one too few for the first
    // burst and just enough for the second.
    for (int i = 0; i < PlayField::kPoolSize - 15; ++i) {
        f.spawnBullet(fi(100), fi(100), kDot, Fixed{}, Fixed{});
    }
    // A copy by value, so it keeps the generator's state from before the failed call.
    const Random before = f.effectRandom();
    EXPECT_THROW(f.spawnParticles(fi(100), fi(100), 16, fi(2), colorWhite), GameError);
    EXPECT_EQ(f.freeList().size(), 15);
    EXPECT_EQ(f.effectRandom().current(), before.current());  // nothing made, nothing drawn
    f.spawnParticles(fi(100), fi(100), 15, fi(2), colorWhite);
    EXPECT_EQ(f.freeList().size(), 0);
    // With the pool empty both kinds of spawn throw; they do not return null.
    EXPECT_THROW(f.spawnBullet(fi(0), fi(0), kDot, Fixed{}, Fixed{}), GameError);
    EXPECT_THROW(f.spawnShot(fi(0), fi(0), kShot, Fixed{}, Fixed{}, false), GameError);
}

TEST_F(PlayFieldTest, ParticlesDrawSpeedThenAngleFromTheEffectGenerator) {
    PlayField& f = field(0);
    // A default Random starts in the same state as the field's effect generator, so the same draws
    // made here predict the particle's values.
    Random r;
    f.spawnParticles(fi(50), fi(60), 2, fi(2), Color(120, 240, 200, 96));
    const Bullet* p = f.list(PlayField::kTargets).front();
    // The draw order matters: taking the angle first would give both values from the wrong
    // numbers. The front of the list is the first particle made, so the first two draws belong to
    // it.
    const Fixed s = fi(1) + r.below(fi(2));
    const Fixed a = r.below(fi(360));
    EXPECT_EQ(p->speed(), s);
    EXPECT_EQ(p->angle(), a);
    EXPECT_EQ(p->state(), Bullet::kParticle);
    EXPECT_EQ(p->typeIndex(), kParticle);
    EXPECT_EQ(f.scriptRandom().current(), 1);  // the scripts' sequence is untouched
}

TEST_F(PlayFieldTest, NearestTargetTakesTheFirstOfEqualDistances) {
    PlayField& f = field(1);
    // It sits exactly on the query point and would win with distance 0 if objects without hit
    // points were considered.
    f.spawnBullet(fi(100), fi(100), kTargetNoHp, Fixed{}, Fixed{});  // 0 hit points: no target
    f.spawnBullet(fi(100), fi(90), kNoBox, Fixed{}, Fixed{});        // (list 0 anyway)
    Bullet* first = f.spawnBullet(fi(110), fi(100), kTarget, Fixed{}, Fixed{});
    f.spawnBullet(fi(90), fi(100), kTarget, Fixed{}, Fixed{});
    int d = 0;
    EXPECT_EQ(f.nearestTarget(fi(100), fi(100), &d), first);
    // The distance is squared: 10 pixels to either side give 100, and the later one at 5 pixels
    // gives 25. On a tie the earlier spawn is kept.
    EXPECT_EQ(d, 100);
    Bullet* nearer = f.spawnBullet(fi(95), fi(100), kTarget, Fixed{}, Fixed{});
    EXPECT_EQ(f.nearestTarget(fi(100), fi(100), &d), nearer);
    EXPECT_EQ(d, 25);
    EXPECT_EQ(field(0).nearestTarget(fi(100), fi(100), &d), nullptr);
    // With no target found the distance is still written, as the largest 32-bit int, so a caller
    // comparing distances sees it as farther than any real one.
    EXPECT_EQ(d, 2147483647);
}

// The scripted opponent with a hit-box row is a homing target only while the meter runs.
TEST(PlayFieldPhase, TheOpponentIsATargetOnlyInASpellPhase) {
    const std::string opponent = R"(
bullet Phase00 { func Action() { setType(8); moveTo(0, 200, 100); wait 1000; } }
bullet Phase01 { func Action() { setType(8); moveTo(0, 200, 100); wait 1000; } }
)";
    fieldsim::SimSetup setup;
    auto sim = makeSim(setup, {{kOpponentImage, opponent}});
    PlayField& f = sim->field(1);
    int d = 0;
    EXPECT_TRUE(f.startPhase("Phase00", false));
    // The phase script sets the type and position only when it runs, so a frame must pass before
    // the opponent can be looked for.
    sim->step(0, 0);
    EXPECT_EQ(f.meter(), 0);
    EXPECT_EQ(f.nearestTarget(fi(0), fi(0), &d), nullptr);
    EXPECT_TRUE(f.startPhase("Phase01", true));
    sim->step(0, 0);
    EXPECT_EQ(f.meter(), 600);
    EXPECT_EQ(f.player()->hitPoints(), 1 + 3);  // level (difficulty 1) + 3
    EXPECT_EQ(f.nearestTarget(fi(0), fi(0), &d), f.player());
    // Side 1 mirrors x across the 640 pixel screen: the script's 200 becomes 440, and the squared
    // distance from the origin is 193,600 + 10,000.
    EXPECT_EQ(d, 440 * 440 + 100 * 100);
}

TEST(PlayFieldPhase, AMissingPhaseLeavesTheOpponentDown) {
    auto sim = makeSim({}, {{kOpponentImage, "bullet Phase00 { func Action() { wait 10; } }"}});
    PlayField& f = sim->field(1);
    // The phase is asked for with a meter, but since the name is not found the call returns false
    // and the meter stays at 0.
    EXPECT_FALSE(f.startPhase("Phase07_00", true));
    EXPECT_EQ(f.meter(), 0);
    EXPECT_EQ(f.player()->hitPoints(), 0);
    sim->step(0, 0);
    EXPECT_TRUE(f.isPlayerDown());
}

TEST(PlayFieldImage, AMissingImageLeavesTheMachineUnloadedAndIsLogged) {
    // Side 0 has an image, side 1 (story opponent "st01n.rdl") has none.
    auto sim = makeSim({}, {{kPlayerImage0, "bullet Phase00 { func Action() { wait 10; } }"}});
    EXPECT_GT(sim->field(0).imageSize(), 0u);
    EXPECT_EQ(sim->field(1).imageSize(), 0u);
    EXPECT_STREQ(sim->field(1).imageName(), "st01n.rdl");
    ASSERT_EQ(sim->log().lines.size(), 1u);
    EXPECT_NE(sim->log().lines[0].find("st01n.rdl"), std::string::npos);
    // The other field's image is never what this one runs.
    EXPECT_FALSE(sim->field(1).startPhase("Phase00", false));
    // The same name does start on side 0, so the failure on side 1 comes from its own missing
    // image and not from the name.
    EXPECT_TRUE(sim->field(0).machine().startByName(sim->field(0).player(), "Phase00"));
}

TEST(PlayFieldImage, TheImageNameFollowsModeCharacterStageAndDifficulty) {
    struct Case {
        int mode, difficulty, stage;
        int character[2];
        const char* side0;
        const char* side1;
    };
    // The player image joins character and stage, as in character 5 at stage 5 giving 05_05. The
    // story opponent's name holds the player's character, the stage and a difficulty letter:
    // character 0, stage 1, difficulty 0 gives st01e. In versus, characters 2 and 12 share one
    // name.
    for (const Case& c : {Case{0, 0, 1, {0, 1}, "player00_01.rdl", "st01e.rdl"},
                          Case{0, 3, 5, {5, 0}, "player05_05.rdl", "st55x.rdl"},
                          Case{1, 5, 2, {2, 12}, "player02_02.rdl", "player02_02.rdl"}}) {
        fieldsim::SimSetup setup;
        setup.mode = c.mode;
        setup.difficulty = c.difficulty;
        setup.stage = c.stage;
        setup.character[0] = c.character[0];
        setup.character[1] = c.character[1];
        auto sim = makeSim(setup, {});
        EXPECT_STREQ(sim->field(0).imageName(), c.side0);
        EXPECT_STREQ(sim->field(1).imageName(), c.side1);
    }
}

TEST_F(PlayFieldTest, BlastHitsTargetsTwiceAndKillsBulletsInRange) {
    // Side 0's player is at (64, 240); blast(256) reaches objects of side 1 within 128.
    PlayField& o = field(1);
    Bullet* tough = o.spawnBullet(fi(64 + 100), fi(240), kTarget, Fixed{}, Fixed{});
    tough->setHitPoints(150);
    // The range is exclusive: at exactly 128 this target keeps its 10 hit points, and the bullet
    // pair below tests 127 against 128 on the other axis.
    Bullet* far = o.spawnBullet(fi(64 + 128), fi(240), kTarget, Fixed{}, Fixed{});
    Bullet* near = o.spawnBullet(fi(64), fi(240 + 127), kDot, Fixed{}, Fixed{});
    Bullet* out = o.spawnBullet(fi(64), fi(240 + 128), kDot, Fixed{}, Fixed{});
    field(0).blast(256);
    EXPECT_EQ(tough->hitPoints(), 0);
    EXPECT_EQ(tough->state(), Bullet::kVanishing);
    // Only the target counts as a kill, credited to the side that made the blast. The bullet that
    // vanishes with it adds nothing.
    EXPECT_EQ(sim_->player(0).killCount(), 1);
    EXPECT_EQ(far->hitPoints(), 10);
    EXPECT_EQ(near->state(), Bullet::kVanishing);
    EXPECT_EQ(out->state(), Bullet::kNormal);
}

TEST_F(PlayFieldTest, DrainMeterHitsAfterItRunsOut) {
    auto sim = makeSim(
        {}, {{kOpponentImage, "bullet Phase00 { func Action() { setType(8); wait 1000; } }"}});
    PlayField& f = sim->field(1);
    ASSERT_TRUE(f.startPhase("Phase00", true));
    const int lives = f.player()->hitPoints();
    int hits = 0;
    // The limit of 200 ends the loop even if no life is ever lost.
    while (f.player()->hitPoints() == lives && hits < 200) {
        f.drainMeter(7);
        ++hits;
    }
    // The meter starts at 600. After 85 hits of 7 it holds 5, and hit 86 spends that and costs the
    // life.
    EXPECT_EQ(hits, 86);
    // The refill is a full 800; the 2 points the last hit had left over are not taken from it.
    EXPECT_EQ(f.meter(), 800);
    EXPECT_EQ(f.player()->hitPoints(), lives - 1);
}

TEST_F(PlayFieldTest, KillAllLetsEverythingVanish) {
    PlayField& f = field(0);
    Bullet* t = f.spawnBullet(fi(100), fi(100), kTarget, Fixed{}, Fixed{});
    Bullet* b = f.spawnBullet(fi(100), fi(100), kDot, Fixed{}, Fixed{});
    Bullet* s = f.spawnShot(fi(100), fi(100), kShot, Fixed{}, Fixed{}, false);
    f.killAll();
    for (Bullet* x : {t, b, s}) EXPECT_EQ(x->state(), Bullet::kVanishing);
    EXPECT_EQ(f.list(PlayField::kTargets).size(), 1);  // no explosion, no particles
    // Fifteen frames are enough for the vanishing state to end and for every object to be back in
    // the pool.
    for (int i = 0; i < 15; ++i) sim_->step(0, 0);
    EXPECT_EQ(f.freeList().size(), PlayField::kPoolSize);
}

TEST_F(PlayFieldTest, SharedRegistersOutsideZeroToThreeReadZero) {
    PlayField& f = field(1);
    f.setSharedReg(2, fi(5));
    f.setSharedReg(4, fi(6));
    f.setSharedReg(-1, fi(7));
    EXPECT_EQ(f.sharedReg(2), fi(5));
    EXPECT_EQ(f.sharedReg(4), Fixed{});
    EXPECT_EQ(f.sharedReg(-1), Fixed{});
    // Register 3 was never written, so zero here shows that the write to 4 was dropped and not
    // moved to the nearest valid register.
    EXPECT_EQ(f.sharedReg(3), Fixed{});
}

TEST_F(PlayFieldTest, ThreatsMissByTheSignedDistanceOfThePath) {
    // Side 1's objects against side 0's player at (64, 240).
    PlayField& f = field(1);
    // Flying straight at the player (screen heading 180: script angle 0 on side 1).
    f.spawnBullet(fi(264), fi(240), kDot, fi(0), fi(2));
    // Flying straight away from it.
    f.spawnBullet(fi(264), fi(240), kDot, fi(180), fi(2));
    // Below and ahead of it, flying left: the difference (45 - 180) lies above 180.
    f.spawnBullet(fi(164), fi(340), kDot, fi(0), fi(2));
    // Threats come out in spawn order, which is why the checks below can address them by index.
    f.scanThreats();
    ASSERT_EQ(f.threats().size(), 3u);
    EXPECT_EQ(f.threats()[0].distance, fi(200));
    EXPECT_EQ(f.threats()[0].angle, fi(0));
    EXPECT_EQ(f.threats()[0].heading, fi(180));
    EXPECT_EQ(f.threats()[0].miss, Fixed{});
    // Flying away also gives a miss of zero, because only the line of the path counts. The miss
    // alone does not tell an approaching object from a leaving one.
    EXPECT_EQ(f.threats()[1].miss, Fixed{});
    // Its path runs along y 340, 100 pixels below the player. The angle difference of -135 is the
    // same as 225, whose sine is negative, so the miss is too.
    EXPECT_LT(f.threats()[2].miss, Fixed{});
}

}  // namespace
}  // namespace field_test

namespace field_test {
namespace {

// Indices the play record gives the player and the magic circle are checked at the field.
TEST(PlayFieldRecord, TableIndicesFromTheRecordStayInRange) {
    struct Case {
        int16_t continues7;
        int8_t character1;
        int lifeIndex, circleRow;
    };
    // Values outside the range go to a fixed row and are not clamped to the nearest end: continues
    // of 9 and -1 both give 0, characters 12 and -4 both give 6.
    for (const Case c :
         {Case{2, 3, 2, 3}, Case{9, 12, 0, 6}, Case{-1, -4, 0, 6}, Case{0, 6, 0, 6}}) {
        PlayRecord record;
        record.continues[7] = c.continues7;
        record.character[1] = c.character1;
        FieldServices s;
        s.objectTypes = rows().data();
        s.record = &record;
        fieldsim::StandInParts parts(3);
        SpriteBatch batch(40000, 60000);  // a field with its 5,400 effects
        // The record, services, parts and batch are declared before the field, so they are
        // destroyed after it.
        PlayField f(1, &batch, nullptr, nullptr, s, parts);
        EXPECT_EQ(f.versusLifeIndex(), c.lifeIndex) << c.continues7;
        // The cast makes the message print a number, since an int8_t would be streamed as a
        // character.
        EXPECT_EQ(f.circleCharacter(), c.circleRow) << int{c.character1};
    }
}

}  // namespace
}  // namespace field_test

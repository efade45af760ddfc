// The natives: the one table the compiler and the field share, and what each native does,
// called the way the machine calls them (IScriptHost::callNative with the argument words).
#include "script/natives.h"

#include <cstring>

#include "core/trig.h"
#include "field_support.h"
#include "script/opcodes.h"

namespace field_test {
namespace {

using Rindel::Native;

Fixed fi(int i) { return Fixed::fromInt(i); }
// Fixed holds 1,024 raw steps to the unit: fr(2560) is 2.5.
Fixed fr(int32_t raw) { return Fixed::fromRaw(raw); }

// Pads the arguments with zeros to eight words, more than the five of the longest native, so a
// native called with fewer arguments than it takes reads zeros rather than past the vector.
Fixed call(Bullet* b, Native n, std::initializer_list<Fixed> args = {}) {
    std::vector<Fixed> words(args);
    words.resize(8);
    return b->callNative(static_cast<int>(n), words.data());
}

// Every native, called by its script name with its argument count, compiles to CALLN with
// the index the field dispatches; one argument more is refused.
TEST(NativeTable, CompilerEmitsTheFieldsIndicesAndCounts) {
    // Pins the table's size. The number is repeated in the next test and in the out-of-range call
    // of WildArgumentsDoNothingAndAnswerZero, so a new native means changing those too.
    ASSERT_EQ(Rindel::kNativeCount, 56);
    for (int i = 0; i < Rindel::kNativeCount; ++i) {
        const auto& info = Rindel::kNativeTable[static_cast<size_t>(i)];
        SCOPED_TRACE(std::string(info.name));
        auto source = [&](int argc) {
            std::string s = "bullet T { func Action() { " + std::string(info.name) + "(";
            for (int k = 0; k < argc; ++k) s += k ? ", 0" : "0";
            return s + "); } }";
        };
        const compiler_test::Result r = compiler_test::compileSource(source(info.argCount));
        ASSERT_GT(r.size, 0) << r.message;
        const std::vector<uint8_t>& code = r.image;
        // The expected instruction: opcode, table index with the low byte first, then the argument
        // count plus one. Native 13, with five arguments, gives 13, 0, 6 after the opcode.
        const uint8_t want[4] = {static_cast<uint8_t>(Rindel::Opcode::CallN),
                                 static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(i >> 8),
                                 static_cast<uint8_t>(info.argCount + 1)};
        bool found = false;
        // Searches every byte offset, since the call's place in the image is not fixed here.
        // Adding 4 to k, rather than taking 4 from the unsigned size, also keeps an image shorter
        // than 4 bytes from wrapping round.
        for (size_t k = 0; k + 4 <= code.size(); ++k) {
            if (std::memcmp(code.data() + k, want, 4) == 0) found = true;
        }
        EXPECT_TRUE(found);
        EXPECT_LT(compiler_test::compileSource(source(info.argCount + 1)).size, 0);
    }
}

// The test above takes its counts from the table, so a changed entry would still pass there; this
// list, written out apart from it, catches that.
TEST(NativeTable, ArgumentCountsAreThoseOfTheGame) {
    const std::vector<std::pair<int, std::vector<int>>> byCount = {
        {0, {0, 2, 14, 20, 21, 22, 23, 24, 25, 26, 27, 29, 31, 35, 36, 37, 38, 41, 42, 43, 44}},
        {1, {1, 3, 15, 17, 19, 30, 33, 40, 45, 46, 47, 49, 50, 51, 52, 54, 55}},
        {2, {8, 9, 10, 11, 16, 18, 28, 32, 34, 39, 48, 53}},
        {3, {4, 5, 6, 7, 12}},
        {5, {13}},
    };
    int seen = 0;
    for (const auto& [argc, indices] : byCount) {
        for (int i : indices) {
            EXPECT_EQ(Rindel::nativeArgCount(i), argc) << i;
            ++seen;
        }
    }
    EXPECT_EQ(seen, 56);
}

class NativesTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so no bullet, register or sound carries over from
    // one to the next.
    void SetUp() override { sim_ = makeSim({}, {}); }
    PlayField& field(int side) { return sim_->field(side); }
    // x is a screen position, not a script one, on side 1 too: spawn(1, 400, ...) stands at script
    // x 640 - 400 = 240. The angle, however, is the script's, so 0 flies left on side 1.
    Bullet* spawn(int side, int x, int y, int type = kDot, int angle = 0, int speed = 0) {
        return field(side).spawnBullet(fi(x), fi(y), type, fi(angle), fi(speed));
    }
    std::unique_ptr<fieldsim::FieldSim> sim_;
};

TEST_F(NativesTest, MoveToReturnsItsCountAndJumpsMirroredOnSide1) {
    Bullet* a = spawn(0, 100, 100);
    // The velocity is worked out per axis, 100 / 30 cut to raw 3413, and the speed is the root of
    // its square. The expected value takes the same route, as 100 / 30 itself could differ by a
    // raw step.
    EXPECT_EQ(call(a, Native::MoveTo, {fi(30), fi(200), fi(100)}), fi(30));
    EXPECT_EQ(a->moveFrames(), 30);
    // 100 pixels in 30 frames: dx / 30 truncated, along +x.
    EXPECT_EQ(a->speed(), fixedSqrt(fi(100) / 30 * (fi(100) / 30)));
    EXPECT_EQ(a->angle(), fi(0));

    Bullet* b = spawn(1, 500, 100);
    // A count of 0 jumps within the call, with no update() needed; script x 100 lands on screen x
    // 640 - 100 = 540.
    EXPECT_EQ(call(b, Native::MoveTo, {fi(0), fi(100), fi(50)}), fi(0));
    EXPECT_EQ(b->x(), fi(540));
    EXPECT_EQ(b->y(), fi(50));
}

TEST_F(NativesTest, GlidesJumpMirroredOnSide1WithACountOf0) {
    Bullet* b = spawn(1, 400, 100);
    call(b, Native::GlideTo, {fi(0), fi(100), fi(100)});  // script x 240 -> 100
    EXPECT_EQ(b->x(), fi(540));
    call(b, Native::GlideBy, {fi(0), fi(10), fi(5)});
    EXPECT_EQ(b->x(), fi(530));
    EXPECT_EQ(b->y(), fi(105));
}

TEST_F(NativesTest, GlideByDeceleratesToAStandstill) {
    Bullet* b = spawn(0, 100, 100);
    b->onCall();  // a running script keeps the timed move counting
    // The start speed is twice the average, 2 * 100 / 10 = 20, and each of the 10 frames takes 2
    // off before moving.
    call(b, Native::GlideBy, {fi(10), fi(100), fi(0)});
    EXPECT_EQ(b->speed(), fi(20));
    std::vector<int> speeds;
    for (int f = 0; f < 10; ++f) {
        b->update();
        speeds.push_back(b->speed().toInt());
    }
    EXPECT_EQ(speeds, (std::vector<int>{18, 16, 14, 12, 10, 8, 6, 4, 2, 0}));
    // Each frame moves at the speed it has just set: 90 pixels, then it stands still.
    EXPECT_EQ((b->x() - fi(100)).toInt(), 18 + 16 + 14 + 12 + 10 + 8 + 6 + 4 + 2);
}

TEST_F(NativesTest, TimedTurnsTakeTheShorterWay) {
    struct Case {
        int from, to, perFrame;
    };
    // 10 to 350 is 340 one way and -20 the other, hence -2 a frame for 10 frames. An exact half
    // turn goes against the sign of the plain difference: 10 - 190 = -180 turns by +18 a frame,
    // 190 - 10 = 180 by -18.
    for (const Case c : {Case{10, 350, -2}, Case{190, 10, 18}, Case{10, 190, -18}}) {
        Bullet* b = spawn(0, 300, 200, kDot, c.from, 1);
        call(b, Native::TurnTo, {fi(10), fi(c.to)});
        EXPECT_TRUE(b->isChanging());
        b->update();
        EXPECT_EQ(b->angle(), normalizeAngle(fi(c.from + c.perFrame))) << c.from << "->" << c.to;
    }
    Bullet* b = spawn(0, 300, 200, kDot, 90, 2);
    call(b, Native::TurnBy, {fi(0), fi(-100)});
    EXPECT_EQ(b->angle(), fi(350));
}

TEST_F(NativesTest, AccelToPutsTheRemainderFirst) {
    Bullet* b = spawn(0, 300, 200, kDot, 0, 2);
    // The gain of 1,024 raw in 3 frames is 341 a frame with 1 left over. The call adds that 1
    // itself (2048 + 1 = 2049), so three equal steps end exactly on 3072 and the fourth update
    // adds nothing.
    call(b, Native::AccelTo, {fi(3), fi(3)});
    EXPECT_EQ(b->speed().raw, 2049);
    std::vector<int32_t> raws;
    for (int f = 0; f < 4; ++f) {
        b->update();
        raws.push_back(b->speed().raw);
    }
    EXPECT_EQ(raws, (std::vector<int32_t>{2390, 2731, 3072, 3072}));
    call(b, Native::AccelBy, {fi(0), fi(-1)});
    EXPECT_EQ(b->speed(), fi(2));
}

TEST_F(NativesTest, TimedMoveAndSpeedChangeBothAddTheirDelta) {
    Bullet* b = spawn(0, 300, 200, kDot, 0, 0);
    b->onCall();
    call(b, Native::MoveBy, {fi(10), fi(100), fi(0)});  // speed 10, delta 0
    call(b, Native::AccelBy, {fi(4), fi(4)});           // delta 1: moveBy's delta is replaced
    b->update();
    EXPECT_EQ(b->speed(), fi(12));  // the move and the speed change each added 1
}

TEST_F(NativesTest, SetVxIsScreenWiseAndATurnRestoresTheVelocity) {
    Bullet* b = spawn(1, 400, 200, kDot, 0, 3);
    EXPECT_EQ(b->vx(), fi(-3));  // script angle 0 flies left on side 1
    EXPECT_EQ(call(b, Native::SetVx, {fi(5)}), fi(5));
    b->update();
    EXPECT_EQ(b->x(), fi(405));
    // A turn of 0 leaves the angle alone but works the velocity out afresh from angle and speed,
    // so the 5 set by hand is lost. A script must turn first and set vx afterwards.
    call(b, Native::TurnBy, {fi(0), fi(0)});
    EXPECT_EQ(b->vx(), fi(-3));
}

TEST_F(NativesTest, TheTargetIsTheOtherPlayerOrTheMiddleOfTheRightHalf) {
    // In story side 1's player is the scripted opponent with row 0: no hit box.
    Bullet* a = spawn(0, 100, 100);
    EXPECT_EQ(call(a, Native::TargetX), fi(480));
    EXPECT_EQ(call(a, Native::TargetY), fi(240));
    // Side 0's player (mode 1, x 64) seen from side 1 in mirrored terms.
    Bullet* b = spawn(1, 600, 240);
    EXPECT_EQ(call(b, Native::TargetX), fi(640 - 64));
    EXPECT_EQ(call(b, Native::TargetY), fi(240));
    EXPECT_EQ(call(b, Native::AngleToTarget), fi(0));  // to the left on screen: ahead
}

TEST_F(NativesTest, IsTargetWithinSumsTheCheapSquares) {
    // Seen from side 1, side 0's player (screen x 64) is at script x 576. A negative
    // difference of 2.5 counts 7.5 (raw 7,680), a positive one 5.0: with r = 2.8 (5.6) only
    // the latter is within.
    EXPECT_EQ(fixedSqInt(fr(-2560)).raw, 7680);
    // The cheap square multiplies a value by its integer part rounded down: -3 * -2.5 = 7.5, but 2
    // * 2.5 = 5, and 2 * 2.8 = 5.6 for the radius. The difference is target minus own position:
    // this bullet is at script x 578.5, so 576 - 578.5 = -2.5; the other, at 573.5, gets +2.5.
    Bullet* behind = field(1).spawnBullet(fi(64) - fr(2560), fi(240), kDot, Fixed{}, Fixed{});
    Bullet* ahead = field(1).spawnBullet(fi(64) + fr(2560), fi(240), kDot, Fixed{}, Fixed{});
    EXPECT_EQ(call(ahead, Native::IsTargetWithin, {fr(2867)}), fi(1));
    EXPECT_EQ(call(behind, Native::IsTargetWithin, {fr(2867)}), fi(0));
    EXPECT_EQ(call(behind, Native::IsTargetWithin, {fi(3)}), fi(1));
}

TEST_F(NativesTest, SetLifeOnABulletKeepsTheValue) {
    Bullet* b = spawn(0, 100, 100);
    EXPECT_EQ(call(b, Native::SetLife, {fi(9)}), fi(9));
    EXPECT_EQ(b->hitPoints(), 9);
}

TEST_F(NativesTest, VanishEndsAtOnceWithoutAnimation) {
    Bullet* b = spawn(0, 100, 100);
    b->onCall();
    call(b, Native::Vanish);
    EXPECT_TRUE(b->gone());
    EXPECT_EQ(b->hitPoints(), 0);
    EXPECT_TRUE(b->update());  // finished in its next update, still in state 0
    EXPECT_EQ(b->state(), Bullet::kNormal);
}

// Natives given indices, types, sounds and references that name nothing: the results the
// field settles on, and nothing else changes.
TEST_F(NativesTest, WildArgumentsDoNothingAndAnswerZero) {
    Bullet* b = spawn(0, 100, 100, kDot, 45, 2);
    const Fixed vx = b->vx();
    // Zero, two words that name no object, and the bullet's own reference with a higher part
    // changed, which must not find the bullet any more. With a radius as large as 1000, a 0 from
    // IsObjectWithin can come only from the failed lookup.
    for (Fixed word :
         {Fixed{}, fr(12345), fr(0x40000000 | 5000), b->field()->referenceOf(b) + fr(1 << 16)}) {
        EXPECT_EQ(call(b, Native::Shoot, {fi(90), fi(5), word}), Fixed{}) << word.raw;
        EXPECT_EQ(call(b, Native::IsObjectWithin, {word, fi(1000)}), Fixed{}) << word.raw;
    }
    // A failed Shoot must not fire the caller in the object's place.
    EXPECT_EQ(b->vx(), vx);
    for (int i : {-1, 3, 100}) {
        EXPECT_EQ(call(b, Native::GetChildParam, {fi(i)}), Fixed{});
        call(b, Native::SetChildParam, {fi(i), fi(1)});
        call(b, Native::AddChildParam, {fi(i), fi(1)});
    }
    // The registers are 0 to 3, so -1 and 4 are the nearest misses. 1 << 20 becomes raw 2^30,
    // which still fits the 32-bit word; twice that would not.
    for (int i : {-1, 4, 1 << 20}) {
        call(b, Native::SetShared, {fi(i), fi(9)});
        EXPECT_EQ(call(b, Native::GetShared, {fi(i)}), Fixed{});
    }
    for (int r = 0; r < 4; ++r) EXPECT_EQ(b->field()->sharedReg(r), Fixed{});
    call(b, Native::SetShared, {fi(3), fi(9)});
    EXPECT_EQ(call(b, Native::GetShared, {fi(3)}), fi(9));

    sim_->step(0, 0);  // a fresh frame of sound events
    for (int s : {0, -1, 70, 1000}) call(b, Native::PlaySound, {fi(s)});
    EXPECT_TRUE(sim_->sounds().events().empty());
    call(b, Native::PlaySound, {fi(69)});
    ASSERT_EQ(sim_->sounds().events().size(), 1u);
    EXPECT_EQ(sim_->sounds().events()[0].pan, 0);

    call(b, Native::SetType, {fi(9999)});
    EXPECT_EQ(call(b, Native::GetType), fi(0));
    call(b, Native::SetType, {fi(-3)});
    EXPECT_EQ(b->typeRecord(), &rows()[0]);
    call(b, Native::SetChildType, {fi(600)});
    call(b, Native::AttachEffect, {fi(0), fi(600), fi(1), fi(1), fi(1)});
    call(b, Native::AttachEffect, {fi(7), fi(2), fi(1), fi(1), fi(1)});
    EXPECT_EQ(b->child(), nullptr);
    // An index outside 0 to 55 is turned away before the arguments are read, which is why nullptr
    // can be passed.
    EXPECT_EQ(b->callNative(-1, nullptr), Fixed{});
    EXPECT_EQ(b->callNative(56, nullptr), Fixed{});
}

TEST_F(NativesTest, ShootFiresTheObjectWithItsRowSoundPannedBySide) {
    for (int side : {0, 1}) {
        Bullet* parent = spawn(side, 300, 100);
        Bullet* child = spawn(side, 300, 100);
        // Starts a new frame of sound events, so the one event found after the call is the shot's
        // own.
        sim_->step(0, 0);
        const Fixed word = field(side).referenceOf(child);
        // Shoot acts on the object named by the word, not on the caller, and hands the same word
        // back. The angle it sets is wrapped, -90 to 270.
        EXPECT_EQ(call(parent, Native::Shoot, {fi(-90), fi(4), word}), word);
        EXPECT_EQ(child->angle(), fi(270));
        EXPECT_EQ(child->speed(), fi(4));
        ASSERT_EQ(sim_->sounds().events().size(), 1u);
        EXPECT_EQ(sim_->sounds().events()[0].sound, 1);
        EXPECT_EQ(sim_->sounds().events()[0].pan, side == 0 ? -80 : 80);
    }
}

// Every native on side 1 answers and acts as on side 0 in the scripts' view: positions
// mirrored about x = 320, angles the same, only the screen velocity natives differ.
TEST(NativeMirroring, Side1SeesWhatSide0Sees) {
    // How the two answers must relate: equal, opposite in sign, or the side's own number (0 and
    // 1).
    enum Rel { kSame, kNegated, kSide };
    struct Case {
        Native n;
        std::vector<Fixed> args;
        Rel result = kSame;
        bool screenVx = false;  // the native sets the screen velocity as given
    };
    const Fixed ref{};  // stands for the word of a second object
    const std::vector<Case> cases = {
        {Native::Vanish, {}},
        {Native::SetType, {fi(kBig)}},
        {Native::GetType, {}},
        {Native::SetChildType, {fi(2)}},
        {Native::MoveTo, {fi(30), fi(100), fi(50)}},
        {Native::MoveTo, {fi(0), fi(100), fi(50)}},
        {Native::MoveBy, {fi(5), fi(10), fi(-20)}},
        {Native::MoveBy, {fi(0), fi(10), fi(-20)}},
        {Native::GlideTo, {fi(8), fi(100), fi(50)}},
        {Native::GlideTo, {fi(0), fi(100), fi(50)}},
        {Native::GlideBy, {fi(8), fi(-30), fi(40)}},
        {Native::GlideBy, {fi(0), fi(-30), fi(40)}},
        {Native::TurnTo, {fi(10), fi(350)}},
        {Native::TurnTo, {fi(0), fi(100)}},
        {Native::TurnBy, {fi(4), fi(30)}},
        {Native::TurnBy, {fi(0), fi(30)}},
        {Native::AccelTo, {fi(3), fi(5)}},
        {Native::AccelTo, {fi(0), fi(5)}},
        {Native::AccelBy, {fi(2), fi(2)}},
        {Native::AccelBy, {fi(0), fi(2)}},
        {Native::Shoot, {fi(45), fi(3), ref}},
        {Native::AttachEffect, {fi(0), fi(kBurst), fi(1), fi(2), fi(3)}},
        {Native::ReleaseChild, {}},
        {Native::PlaySound, {fi(1)}},
        {Native::SetChildParam, {fi(0), fi(1)}},
        {Native::GetChildParam, {fi(0)}},
        {Native::AddChildParam, {fi(0), fi(1)}},
        {Native::SetAlpha, {fi(100)}},
        {Native::GetAlpha, {}},
        {Native::Zero, {}},
        {Native::GetX, {}},
        {Native::GetY, {}},
        {Native::TargetX, {}},
        {Native::TargetY, {}},
        {Native::GetWidth, {}},
        {Native::GetHeight, {}},
        {Native::SetSize, {fi(20), fi(10)}},
        {Native::GetSpin, {}},
        {Native::SetSpin, {fi(5)}},
        {Native::AngleToTarget, {}},
        {Native::AngleTo, {fi(300), fi(10)}},
        {Native::IsTargetWithin, {fi(200)}},
        {Native::IsObjectWithin, {ref, fi(50)}},
        {Native::IsAlive, {}},
        {Native::IsOnScreen, {}},
        {Native::EdgeDistance, {}},
        {Native::GetSide, {}, kSide},
        {Native::SetShared, {fi(1), fi(7)}},
        {Native::GetShared, {fi(1)}},
        {Native::GetAngle, {}},
        {Native::GetSpeed, {}},
        {Native::GetVx, {}, kNegated},
        {Native::GetVy, {}},
        {Native::SetVx, {fi(2)}, kSame, true},
        {Native::SetVy, {fi(2)}},
        {Native::Rand, {fi(10)}},
        {Native::RandRange, {fi(3), fi(9)}},
        {Native::Round, {fr(2560)}},
        {Native::Abs, {fi(-3)}},
        {Native::Sin, {fi(-30)}},
        {Native::Cos, {fi(400)}},
        {Native::Atan2, {fi(1), fi(-1)}},
        {Native::Sqrt, {fi(2)}},
        {Native::SetLife, {fi(9)}},
    };
    std::vector<bool> covered(Rindel::kNativeCount, false);
    for (const Case& c : cases) {
        covered[static_cast<size_t>(c.n)] = true;
        SCOPED_TRACE(std::string(Rindel::kNativeTable[static_cast<size_t>(c.n)].name));
        // Versus puts a player on both sides, where story would have its scripted opponent on side
        // 1 and give the target natives different aims. A new sim for each case also keeps both
        // sides' script generators in step, as Rand and RandRange need to answer alike.
        fieldsim::SimSetup versus;
        versus.mode = 1;
        auto sim = makeSim(versus, {});
        Bullet* b[2];
        Bullet* other[2];
        Fixed result[2];
        for (int s = 0; s < 2; ++s) {
            PlayField& f = sim->field(s);
            const Fixed x = mirrorX(s == 1, fi(100));
            b[s] = f.spawnBullet(x, fi(150), kDot, fi(30), fi(2));
            other[s] = f.spawnBullet(mirrorX(s == 1, fi(130)), fi(170), kDot, Fixed{}, Fixed{});
            // As if a script were running; without it the timed moves would not count down.
            b[s]->onCall();
            std::vector<Fixed> args = c.args;
            args.resize(8);
            // Each field gives out its own references, so the placeholder is filled in per side,
            // after the resize.
            if (c.n == Native::Shoot) args[2] = f.referenceOf(other[s]);
            if (c.n == Native::IsObjectWithin) args[0] = f.referenceOf(other[s]);
            result[s] = b[s]->callNative(static_cast<int>(c.n), args.data());
            b[s]->update();
            other[s]->update();
        }
        if (c.result == kSame) {
            EXPECT_EQ(result[0], result[1]);
        } else if (c.result == kNegated) {
            EXPECT_EQ(result[0], -result[1]);
        } else {
            EXPECT_EQ(result[0], Fixed{});
            EXPECT_EQ(result[1], fi(1));
        }
        for (Bullet* const* pair : {b, other}) {
            // The screen velocity comes from the mirrored heading through the tables, and the
            // table steps of a heading and of its mirror image round apart when the heading
            // has a fraction of a step: each side's velocity is the exact table value, and
            // each side moved by exactly its velocity from mirrored positions.
            const bool setsVelocity = (c.n == Native::SetVx || c.n == Native::SetVy) && pair == b;
            // A velocity set by hand no longer follows from angle and speed, so that one bullet is
            // left out; the second object is still checked.
            for (int s = 0; s < 2 && !setsVelocity; ++s) {
                const Fixed h = mirrorAngle(s == 1, pair[s]->angle());
                EXPECT_EQ(pair[s]->vx(), pair[s]->speed() * fixedCos(h)) << "side " << s;
                EXPECT_EQ(pair[s]->vy(), pair[s]->speed() * fixedSin(h)) << "side " << s;
            }
            // The starts add up to 640, so what the sum has moved is the sum of the velocities: 0
            // when they are exact opposites, 4 when SetVx gave both sides 2.
            EXPECT_EQ(pair[0]->x() + pair[1]->x() - fi(640), pair[0]->vx() + pair[1]->vx());
            EXPECT_EQ(pair[0]->y(), pair[1]->y());
            EXPECT_EQ(pair[0]->angle(), pair[1]->angle());
            EXPECT_EQ(pair[0]->speed(), pair[1]->speed());
            EXPECT_EQ(pair[0]->vy(), pair[1]->vy());
            EXPECT_EQ(pair[0]->typeRecord(), pair[1]->typeRecord());
            EXPECT_EQ(pair[0]->gone(), pair[1]->gone());
        }
        if (c.screenVx) {
            EXPECT_EQ(b[0]->vx(), b[1]->vx());
        }
    }
    // A native added to the table without a case above fails here.
    for (int i = 0; i < Rindel::kNativeCount; ++i)
        EXPECT_TRUE(covered[static_cast<size_t>(i)]) << i;
}

}  // namespace
}  // namespace field_test

/*
 * Drives the background base through a subclass whose script does nothing, so the camera,
 * brightness, register and transform code is exercised by itself. Camera tests begin with
 * restart(), order a move with easeTo, rampVelocity or addVelocity, advance it with stepCamera(),
 * then read position, velocity, acceleration and counters back. The expected figures pin down
 * frame-exact behaviour, including where a move ends and what a replaced move leaves behind.
 * Brightness tests call dimByLoad repeatedly, since one call may cover just part of the way to the
 * target.
 */
#include "bg/bg_base.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "bg_fixture.h"

namespace {

// The base alone, with a script that does nothing.
class PlainBackground : public BGBase {
public:
    using BGBase::BGBase;
    void releaseTextures() override {}
    void loadTextures() override {}

protected:
    int run(Corocont&) override { return 0; }
};

// gtest builds a new fixture for each test, so no camera state or recorded call carries over. bg
// must stay the last member: it is built from the addresses of the ones above, and members are
// constructed in declaration order and destroyed in reverse.
class BgBaseTest : public ::testing::Test {
protected:
    RecordingDevice device;
    bgtest::FakeFiles files;
    Random scenery;
    bgtest::FakeField side0, side1;
    PlainBackground bg{bgtest::makeServices(device, files, scenery), &side0, &side1};
};

TEST_F(BgBaseTest, EaseStopsOneStepShortAtRest) {
    bg.restart();
    bg.easeTo(BGBase::kEye, 0, {0, -18, 0});
    EXPECT_FLOAT_EQ(bg.eye().y, -18);
    bg.easeTo(BGBase::kEye, 540, {0, 0, 0});
    EXPECT_EQ(bg.counter(BGBase::kEye, 1), 540);
    // The ease starts at twice the average speed, 2 * 18 / 540, and is braked before each move, so
    // 540 steps cover 18 * (1 - 1/540). That leaves y at about -0.033 instead of 0.
    for (int i = 0; i < 540; ++i) bg.stepCamera();
    EXPECT_NEAR(bg.eye().y, -18.0f / 540, 1e-3);
    EXPECT_NEAR(bg.velocity(BGBase::kEye).y, 0, 1e-5);
    EXPECT_EQ(bg.counter(BGBase::kEye, 0), 0);
    // At rest: further steps keep it there.
    const float y = bg.eye().y;
    for (int i = 0; i < 10; ++i) bg.stepCamera();
    EXPECT_NEAR(bg.eye().y, y, 1e-4);
}

TEST_F(BgBaseTest, EaseToWhereItStandsStopsIt) {
    bg.restart();
    bg.addVelocity(BGBase::kAt, 10, {1, 2, 3});
    bg.stepCamera();
    bg.stepCamera();
    // Guards the premise: two steps of a 10-frame change to x = 1 give a speed of about 0.2.
    // Without real motion the zero checks below would prove nothing.
    ASSERT_NE(bg.velocity(BGBase::kAt).x, 0);
    const Vec3 here = bg.at();
    // The distance is zero, so both the starting speed and the braking come out as exactly zero,
    // which permits exact comparisons.
    bg.easeTo(BGBase::kAt, 30, here);
    EXPECT_EQ(bg.velocity(BGBase::kAt).x, 0);
    EXPECT_EQ(bg.velocity(BGBase::kAt).z, 0);
    EXPECT_EQ(bg.acceleration(BGBase::kAt).y, 0);
    bg.stepCamera();
    EXPECT_EQ(bg.at().x, here.x);
    EXPECT_EQ(bg.at().z, here.z);
}

TEST_F(BgBaseTest, MovesOverNoFramesActAtOnceAndLeaveCountersAtZero) {
    bg.restart();
    // An acceleration left from before must not come back.
    bg.rampVelocity(BGBase::kEye, 4, {4, 0, 0});
    bg.restart();
    bg.rampVelocity(BGBase::kEye, 0, {0.5f, 0, 0});
    EXPECT_EQ(bg.velocity(BGBase::kEye).x, 0.5f);
    EXPECT_EQ(bg.counter(BGBase::kEye, 0), 0);
    bg.addVelocity(BGBase::kEye, 0, {0.25f, 1, 0});
    EXPECT_EQ(bg.velocity(BGBase::kEye).x, 0.75f);
    EXPECT_EQ(bg.velocity(BGBase::kEye).y, 1);
    bg.stepCamera();
    bg.stepCamera();
    // The abandoned ramp left an acceleration of 4 / 4 = 1 per frame, and restart() keeps
    // accelerations. The speed stays at 0.5 + 0.25 because the counter is zero, and two steps then
    // move x by 1.5.
    EXPECT_EQ(bg.velocity(BGBase::kEye).x, 0.75f);
    EXPECT_EQ(bg.eye().x, 1.5f);
    EXPECT_EQ(bg.eye().y, 2);
    // A zero-frame ease places the vector and keeps its velocity.
    bg.easeTo(BGBase::kEye, 0, {9, 9, 9});
    EXPECT_EQ(bg.eye().x, 9);
    EXPECT_EQ(bg.velocity(BGBase::kEye).x, 0.75f);
}

TEST_F(BgBaseTest, ASecondMoveReplacesTheFirst) {
    bg.restart();
    bg.rampVelocity(BGBase::kEye, 100, {1, 0, 0});
    for (int i = 0; i < 10; ++i) bg.stepCamera();
    const float gained = bg.velocity(BGBase::kEye).x;
    EXPECT_NEAR(gained, 0.1f, 1e-6);
    bg.rampVelocity(BGBase::kEye, 20, {0, 0, 0});
    EXPECT_EQ(bg.counter(BGBase::kEye, 0), 20);
    EXPECT_EQ(bg.velocity(BGBase::kEye).x, gained);  // kept
    // The new ramp starts from the speed already gained: 10 steps of 1/100 give 0.1, so braking to
    // zero over 20 frames needs -0.1 / 20 = -0.005 per frame.
    EXPECT_NEAR(bg.acceleration(BGBase::kEye).x, -gained / 20, 1e-7);
    for (int i = 0; i < 20; ++i) bg.stepCamera();
    EXPECT_NEAR(bg.velocity(BGBase::kEye).x, 0, 1e-6);

    bg.addVelocity(BGBase::kAt, 50, {1, 0, 0});
    for (int i = 0; i < 5; ++i) bg.stepCamera();
    const float added = bg.velocity(BGBase::kAt).x;
    bg.addVelocity(BGBase::kAt, 10, {0, 1, 0});
    EXPECT_EQ(bg.velocity(BGBase::kAt).x, added);
    // The second addVelocity carries no x change, so the first one's 1/50 per frame is dropped
    // while the 0.1 gained in five steps remains.
    EXPECT_EQ(bg.acceleration(BGBase::kAt).x, 0);
    // easeTo replaces the velocity as well.
    bg.easeTo(BGBase::kAt, 10, {bg.at().x + 10, bg.at().y, bg.at().z});
    // Ten units in ten frames start at 2 * 10 / 10 = 2. Had the earlier 0.1 been kept, this would
    // read 2.1.
    EXPECT_NEAR(bg.velocity(BGBase::kAt).x, 2, 1e-5);
    EXPECT_NEAR(bg.velocity(BGBase::kAt).y, 0, 1e-6);
}

TEST_F(BgBaseTest, RestartResetsTheCameraButKeepsAccelerations) {
    bg.restart();
    bg.rampVelocity(BGBase::kUp, 10, {0, 0, 1});
    bg.stepCamera();
    bg.restart();
    EXPECT_EQ(bg.up().y, 1);
    EXPECT_EQ(bg.up().z, 0);
    EXPECT_EQ(bg.velocity(BGBase::kUp).z, 0);
    EXPECT_EQ(bg.counter(BGBase::kUp, 2), 0);
    // 1/10 per frame survives the restart, but the zeroed counter keeps it from being applied.
    EXPECT_NEAR(bg.acceleration(BGBase::kUp).z, 0.1f, 1e-7);
}

TEST_F(BgBaseTest, DimByLoadSequences) {
    struct Case {
        int from, load;
        std::vector<int> first;
        int settlesAt, afterCalls;
    };
    // Falling from 255 to 96 takes 61 calls, whereas steady steps of 4 would need 40, so the steps
    // shrink on the way. A climb from 96 rests at 224, although a start at 255 stays there under
    // the same load.
    const Case cases[] = {
        {255, 0, {255, 255, 255}, 255, 1},
        {255, 76800, {251, 247, 243, 239, 235}, 96, 61},
        {96, 0, {98, 100, 102}, 224, 0},
        {255, 76800 * 40, {}, 96, 0},  // far above a quarter screen: the floor too
    };
    for (const Case& c : cases) {
        bg.setBrightness(c.from);
        for (size_t i = 0; i < c.first.size(); ++i) {
            bg.dimByLoad(c.load);
            EXPECT_EQ(bg.brightness(), c.first[i]) << c.from << " load " << c.load << " call " << i;
        }
        // Zero in afterCalls skips the count. The 1000-call cap makes a brightness that never
        // settles fail the test instead of hanging it.
        if (c.afterCalls > 0) {
            bg.setBrightness(c.from);
            int calls = 0;
            while (bg.brightness() != c.settlesAt && calls < 1000) {
                bg.dimByLoad(c.load);
                ++calls;
            }
            EXPECT_EQ(calls, c.from == c.settlesAt ? 0 : c.afterCalls);
        }
        for (int i = 0; i < 400; ++i) bg.dimByLoad(c.load);
        EXPECT_EQ(bg.brightness(), c.settlesAt) << c.from << " load " << c.load;
    }
}

TEST_F(BgBaseTest, TheHeaviestLoadsDimInsteadOfWrappingToFullBrightness) {
    // load * 255 no longer fits 32 bits here; the screen must still go dark.
    for (int load : {8421505, 20000000, INT_MAX}) {
        bg.setBrightness(200);
        bg.dimByLoad(load);
        EXPECT_LT(bg.brightness(), 200) << load;
        for (int i = 0; i < 100; ++i) bg.dimByLoad(load);
        EXPECT_EQ(bg.brightness(), 96) << load;
    }
    // Each step as the largest load that fits takes it (target 255 - 27962: the floor at once).
    bg.setBrightness(255);
    // 8421504 * 255 is 2147483520, which still fits; divided by 76800 it gives the 27962 above.
    bg.dimByLoad(8421504);
    const int fitting = bg.brightness();
    bg.setBrightness(255);
    bg.dimByLoad(INT_MAX);
    EXPECT_EQ(bg.brightness(), fitting);
    EXPECT_EQ(fitting, 96);
}

TEST_F(BgBaseTest, SharedRegistersAreSideOnes) {
    side1.regs[2] = Fixed::fromInt(7);
    EXPECT_EQ(bg.sharedReg(2), 7);
    bg.setSharedReg(1, Fixed::fromInt(3));
    EXPECT_EQ(side1.regs[1], 3);
    EXPECT_EQ(side0.regs[1], 0);
}

TEST_F(BgBaseTest, TransformsGoProjectionThenView) {
    bg.restart();
    bg.easeTo(BGBase::kAt, 0, {0, 0, 10});
    bg.stepCamera();
    bg.setProjection(BGBase::kFovY, BGBase::kAspect, BGBase::kNear, 200);
    // Drops whatever was recorded so far, so the count of two covers applyTransforms() alone.
    device.clearCalls();
    bg.applyTransforms();
    ASSERT_EQ(device.calls().size(), 2u);
    EXPECT_EQ(device.calls()[0].state, static_cast<int>(TransformKind::projection));
    EXPECT_EQ(device.calls()[1].state, static_cast<int>(TransformKind::view));
    const Matrix& p = device.transform(TransformKind::projection);
    // 3.7320508 is the cotangent of 15 degrees, half of a 30-degree field of view; dividing it by
    // an aspect of 4/3 gives the 2.7990381 below. The 1 in m[2][3] copies view depth into w, as a
    // left-handed projection does.
    EXPECT_NEAR(p.m[1][1], 3.7320508f, 1e-5);
    EXPECT_NEAR(p.m[0][0], 2.7990381f, 1e-5);
    EXPECT_EQ(p.m[2][3], 1);
    EXPECT_TRUE(device.transform(TransformKind::view) == lookAtLH(bg.eye(), bg.at(), bg.up()));
}

}  // namespace

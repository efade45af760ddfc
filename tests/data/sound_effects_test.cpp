// Every effect of the pack decodes through the mixer, is audible, does not clip and is short.
#include <gtest/gtest.h>

#include "sound_data_files.h"

namespace {

using namespace sound_test;

constexpr double kRmsFloor = 0.01;  // -40 dBFS over the whole effect
constexpr double kFullScale = 32767.0 / 32768.0;

TEST(SoundEffects, AllSixtyNineDecodeAudibleUnclippedAndShort) {
    MixerSession mixer;
    ASSERT_TRUE(mixer.ready()) << Mix_GetError();
    PackReader pack;
    for (int n = 1; n <= 69; ++n) {
        SCOPED_TRACE(soundName(n));
        auto bytes = pack.read(soundName(n), "sounds");
        Decoded d;
        ASSERT_TRUE(decode(bytes, mixer.frequency(), d)) << Mix_GetError();
        EXPECT_GT(d.rms, kRmsFloor);
        EXPECT_LT(d.peak, kFullScale);
        EXPECT_GT(d.seconds, 0.01);
        EXPECT_LT(d.seconds, 3.0);
    }
}

TEST(SoundEffects, NoEffectStopsOnAClick) {
    MixerSession mixer;
    ASSERT_TRUE(mixer.ready()) << Mix_GetError();
    PackReader pack;
    for (int n = 1; n <= 69; ++n) {
        SCOPED_TRACE(soundName(n));
        Decoded d;
        ASSERT_TRUE(decode(pack.read(soundName(n), "sounds"), mixer.frequency(), d));
        ASSERT_FALSE(d.left.empty());
        EXPECT_LT(std::fabs(d.left.back()), 0.01);
        EXPECT_LT(std::fabs(d.left.front()), 0.2);
    }
}

TEST(SoundEffects, MenuSoundsAreTheShortest) {
    // move, decide and cancel answer every key press: they must be over before the next one
    MixerSession mixer;
    ASSERT_TRUE(mixer.ready()) << Mix_GetError();
    PackReader pack;
    for (int n : {45, 46, 47}) {
        SCOPED_TRACE(soundName(n));
        Decoded d;
        ASSERT_TRUE(decode(pack.read(soundName(n), "sounds"), mixer.frequency(), d));
        EXPECT_LT(d.seconds, 0.35);
    }
}

}  // namespace

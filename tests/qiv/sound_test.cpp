/*
 * Exercises the engine's sound calls on generated WAV files and small layouts, judging the result
 * by what qivSoundInfo reports instead of by listening. SetUp packs the files, starts the engine
 * on them and then opens the audio device, so each test begins with a running mixer. Effects get
 * their handles from qivCreateSound, while music goes through named handles such as BGM that take
 * a file with qivLoad. Layouts reach the same BGM handle, and advance with each qivUpdate.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <vector>

#include "qiv/qiv.h"
#include "qiv/qiv_fixture.h"
#include "qiv/qiv_status.h"

namespace {

class Sounds : public qivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The extra line gives the test data a second music handle, Jingle, beside BGM.
        auto zip = testDataZip("music Jingle\n");
        zip.add("01.wav", qivtest::makeWav(22050 * 3));  // three seconds: still playing when read
        zip.add("02.wav", qivtest::makeWav(2000));
        zip.add("tune.wav", qivtest::makeWav(22050 * 3));
        zip.add("song.lay", std::string("music \"tune.wav\"\nwait 2\nstopmusic\nhold\n"));
        // Begins with the marker of a real Ogg page, so the file exists and looks right at its
        // start but fails in the decoder.
        zip.add("broken.ogg", std::string("OggS but nothing a decoder can read"));
        zip.add("brokensong.lay", std::string("music \"broken.ogg\"\nhold\n"));
        zip.add("theme.lay", std::string("music \"tune.wav\"\nwait 30\nskip\nwait 5\nhold\n"));
        zip.add("quiet.lay",
                std::string("music \"tune.wav\"\nwait 30\nstopmusic\nwait 30\nskip\nhold\n"));
        ASSERT_TRUE(start(zip));
        ASSERT_TRUE(qivAudioOpen()) << "the dummy audio driver should open";
    }
};

TEST_F(Sounds, EffectsGetTheirOwnHandlesAndVolumes) {
    const int a = qivCreateSound("01.wav");
    const int b = qivCreateSound("02.wav");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(qivSoundInfo(a).loaded);
    EXPECT_EQ(qivSoundInfo(a).mixerVolume, 128) << "a new sound plays at full volume";
    // Volumes are kept as 0..100 and scaled to the mixer's 0..128: 50 gives 50 * 128 / 100 = 64.
    // Values outside the range are clamped before scaling, so 150 is kept as 100 and -5 as 0.
    struct Case {
        int set, kept, mixer;
    } volumes[] = {{100, 100, 128}, {50, 50, 64}, {0, 0, 0}, {150, 100, 128}, {-5, 0, 0}};
    for (const auto& c : volumes) {
        SCOPED_TRACE(c.set);
        qivSetVolume(a, c.set);
        EXPECT_EQ(qivSoundInfo(a).volume, c.kept);
        EXPECT_EQ(qivSoundInfo(a).mixerVolume, c.mixer);
    }
    EXPECT_EQ(qivSoundInfo(b).volume, 100) << "volumes are per handle";
}

TEST_F(Sounds, AnEffectKeepsTheMixersSamplesAndNoSpareBuffer) {
    const int h = qivCreateSound("01.wav");
    const qiv::SoundInfo info = qivSoundInfo(h);
    ASSERT_NE(info.samples, nullptr);
    // what the mixer itself makes of the file
    const std::vector<uint8_t> wav = qivtest::makeWav(22050 * 3);
    // SDL_mixer converts to the format of the open device while loading, so this needs the device
    // SetUp opened. The final 1 hands the stream to the loader, which closes it.
    Mix_Chunk* reference =
        Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    ASSERT_NE(reference, nullptr);
    // Fatal on purpose: the memcmp below reads alen bytes from both buffers.
    ASSERT_EQ(info.sampleBytes, reference->alen);
    EXPECT_EQ(std::memcmp(info.samples, reference->abuf, reference->alen), 0);
    // mono 22 kHz in a 44 kHz stereo mixer: the conversion's buffer is far larger than this
    EXPECT_LT(malloc_usable_size(const_cast<uint8_t*>(info.samples)), info.sampleBytes + 4096);
    Mix_FreeChunk(reference);
}

TEST_F(Sounds, PlayStopAndAPanThatStays) {
    const int h = qivCreateSound("01.wav");
    // Set while nothing plays, so the handle itself has to remember the pan until a channel is
    // assigned.
    qivSetPan(h, -80);
    qivPlay(h);
    qiv::SoundInfo playing = qivSoundInfo(h);
    EXPECT_TRUE(playing.playing);
    EXPECT_GE(playing.channel, 0);
    EXPECT_EQ(playing.pan, -80);
    qivStop(h);
    EXPECT_FALSE(qivSoundInfo(h).playing);
    qivPlay(h);  // played again without touching the pan
    EXPECT_TRUE(qivSoundInfo(h).playing);
    EXPECT_EQ(qivSoundInfo(h).pan, -80);
    qivSetPan(h, 400);
    EXPECT_EQ(qivSoundInfo(h).pan, 100) << "pans are clamped to -100..100";
    qivStop(h);
    // A second stop on a handle that is already silent must be harmless.
    qivStop(h);
    EXPECT_FALSE(qivSoundInfo(h).playing);
}

TEST_F(Sounds, AMissingSoundIsASilentHandle) {
    // The handle is nonzero although no file backs it, so callers can go on using it without
    // checks; its settings are still stored.
    const int h = qivCreateSound("69.wav");
    EXPECT_NE(h, 0);
    EXPECT_FALSE(qivSoundInfo(h).loaded);
    qivSetPan(h, 80);
    qivSetVolume(h, 40);
    qivPlay(h);
    EXPECT_FALSE(qivSoundInfo(h).playing);
    EXPECT_EQ(qivSoundInfo(h).volume, 40);
}

TEST_F(Sounds, MusicLoadsIntoBgmAndLoops) {
    const int bgm = qivGetVar("BGM");
    ASSERT_NE(bgm, 0);
    EXPECT_TRUE(qivSoundInfo(bgm).music);
    qivSetVolume(bgm, 30);
    qivPlay(bgm);  // nothing loaded yet
    EXPECT_FALSE(qivSoundInfo(bgm).playing);
    qivLoad(bgm, "tune.wav");
    EXPECT_TRUE(qivSoundInfo(bgm).loaded);
    qivPlay(bgm);
    EXPECT_TRUE(qivSoundInfo(bgm).playing);
    // Integer division: 30 * 128 / 100 is 38.
    EXPECT_EQ(qivSoundInfo(bgm).mixerVolume, 30 * 128 / 100) << "the volume survives a load";
    qivStop(bgm);
    EXPECT_FALSE(qivSoundInfo(bgm).playing);
    // A failed load also drops the tune loaded before, so the play that follows stays silent
    // instead of repeating tune.wav.
    qivLoad(bgm, "bgm99.ogg");
    EXPECT_FALSE(qivSoundInfo(bgm).loaded);
    qivPlay(bgm);
    EXPECT_FALSE(qivSoundInfo(bgm).playing);
}

TEST_F(Sounds, MusicThatDoesNotDecodeIsReported) {
    const int bgm = qivGetVar("BGM");
    struct Case {
        const char* how;
        void (*load)(int bgm);
    } cases[] = {
        {"by the game", [](int h) { qivLoad(h, "broken.ogg"); }},
        {"by a layout",
         [](int) {
             qivChange("brokensong");
             qivUpdate(nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Without this reset the first case's error, which also names broken.ogg, would let the
        // second case pass unearned.
        qivChange("song");  // a good change: no error left over
        ASSERT_EQ(qivLastError(), "");
        c.load(bgm);
        EXPECT_FALSE(qivSoundInfo(bgm).loaded);
        EXPECT_NE(qivLastError().find("broken.ogg"), std::string::npos) << qivLastError();
    }
    qivChange("song");
    qivLoad(bgm, "tune.wav");
    EXPECT_EQ(qivLastError(), "") << "good music says nothing";
}

TEST_F(Sounds, StoppingAnIdleMusicHandleLeavesThePlayingOneAlone) {
    const int bgm = qivGetVar("BGM");
    const int jingle = qivGetVar("Jingle");
    ASSERT_NE(jingle, 0);
    qivLoad(bgm, "tune.wav");
    qivLoad(jingle, "tune.wav");
    qivPlay(bgm);
    // Both handles have a tune loaded but Jingle was not started, so its stop must not reach the
    // music BGM is playing.
    qivStop(jingle);
    EXPECT_TRUE(qivSoundInfo(bgm).playing);
    qivSetVolume(bgm, 40);
    EXPECT_EQ(qivSoundInfo(bgm).mixerVolume, 40 * 128 / 100) << "the volume still reaches it";
    qivStop(bgm);
    EXPECT_FALSE(qivSoundInfo(bgm).playing);
}

TEST_F(Sounds, LayoutsPlayAndStopMusicThroughBgm) {
    const int bgm = qivGetVar("BGM");
    qivChange("song");
    // The first update starts the tune and enters "wait 2"; the second is still waiting; the third
    // gets to stopmusic.
    qivUpdate(nullptr);
    EXPECT_TRUE(qivSoundInfo(bgm).playing);
    qivUpdate(nullptr);
    EXPECT_TRUE(qivSoundInfo(bgm).playing);
    qivUpdate(nullptr);
    EXPECT_FALSE(qivSoundInfo(bgm).playing);
}

TEST_F(Sounds, SoundCallsOnOtherHandlesDoNothing) {
    // NextMode is an integer variable, so sound calls must leave both its value and its sound
    // state untouched.
    const int next = qivGetVar("NextMode");
    qivPlay(next);
    qivLoad(next, "tune.wav");
    EXPECT_FALSE(qivSoundInfo(next).loaded);
    const int effect = qivCreateSound("01.wav");
    qivLoad(effect, "tune.wav");  // effects take no music
    EXPECT_FALSE(qivSoundInfo(effect).music);
    EXPECT_EQ(qivGetInt(next), 0);
}

}  // namespace

// An ending that plays its theme first and lets the story be skipped: a skip held from the first
// frame jumps over the music step, and the theme still plays through the credits.
TEST_F(Sounds, MusicSkippedOverStillPlays) {
    const int bgm = qivGetVar("BGM");
    QivInput skip;
    skip.words[2] = 1;
    qivChange("theme");
    ASSERT_TRUE(qivUpdate(&skip));
    EXPECT_TRUE(qivSoundInfo(bgm).playing);
    // the last music step of the stretch decides: there the stretch ends silent
    qivChange("quiet");
    // quiet.lay starts the tune and stops it again ahead of its skip line, so this one update
    // passes both steps and the later one wins.
    ASSERT_TRUE(qivUpdate(&skip));
    EXPECT_FALSE(qivSoundInfo(bgm).playing);
}

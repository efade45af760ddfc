// Rendering the effects and the music again from the same sources gives the same bytes.
#include <gtest/gtest.h>

#include "sound_data_files.h"
#include "sound_tool_run.h"

namespace {

using namespace sound_test;
namespace fs = std::filesystem;

// Runs the sound generators again into a fresh folder and compares each result byte for byte with
// the one the build left behind. The build outputs must therefore exist already, and rendering has
// to finish before the comparison starts.
TEST(SoundDeterminism, EffectsRenderToTheSameBytes) {
    FreshFolder out;
    ASSERT_FALSE(out.path.empty());
    pid_t pid = start({(kBuild / "tools/sfxgen/velko_sfxgen").string(),
                       (sourceDataDir() / "sounds/effects.txt").string(), out.path.string(),
                       "--expect", "69"});
    ASSERT_TRUE(finishedWell(pid));
    for (int n = 1; n <= 69; ++n) {
        SCOPED_TRACE(soundName(n));
        auto again = readFile(out.path / soundName(n));
        // A missing file reads as empty, so without this check two missing files would compare
        // equal.
        ASSERT_FALSE(again.empty());
        EXPECT_TRUE(again == readFile(kBuild / "data/sounds" / soundName(n)));
    }
}

TEST(SoundDeterminism, MusicRendersToTheSameBytes) {
    FreshFolder out;
    ASSERT_FALSE(out.path.empty());
    std::vector<pid_t> running;
    for (int t = 0; t < 12; ++t) {
        running.push_back(start({(kBuild / "tools/musicgen/velko_musicgen").string(),
                                 (sourceDataDir() / "music" / trackName(t, "tune")).string(),
                                 (out.path / trackName(t, "ogg")).string(),
                                 (out.path / trackName(t, "png")).string()}));
        // At most four renders run at once; the test for t == 11 collects the last batch even if
        // the track count stops being a multiple of four.
        if (running.size() == 4 || t == 11) {
            // EXPECT keeps the loop going after a failed render, so the other processes of the
            // batch are still collected.
            for (pid_t pid : running) EXPECT_TRUE(finishedWell(pid));
            running.clear();
        }
    }
    for (int t = 0; t < 12; ++t) {
        for (const char* ext : {"ogg", "png"}) {
            SCOPED_TRACE(trackName(t, ext));
            auto again = readFile(out.path / trackName(t, ext));
            ASSERT_FALSE(again.empty());
            EXPECT_TRUE(again == readFile(kBuild / "data/music" / trackName(t, ext)));
        }
    }
}

}  // namespace

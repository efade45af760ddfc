// The sound tools refuse a faulty description with a message that names the place, and render
// nothing from it; a small good score renders.
#include <gtest/gtest.h>

#include <fstream>

#include "sound_data_files.h"
#include "sound_tool_run.h"

namespace {

using namespace sound_test;

// Feeds small descriptions to the real generator programs and judges them from outside, by exit
// code, error text and output files. Faulty input must give code 1, a message containing the
// expected words and no sound file; one good score must come out at its exact length. Each test
// works in its own fresh folder, and a loop over cases reuses the same file names there.
std::string slurp(const fs::path& p) {
    auto bytes = readFile(p);
    return std::string(bytes.begin(), bytes.end());
}

// The temporary stream closes at the end of the statement, so the text is on disk before a tool is
// started on it.
void writeText(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

const char* kHead =
    "tempo 120\n"
    "instrument lead wave=square\n"
    "drum kick kind=kick\n";

// The message is a fragment to be found anywhere in the error text, not the whole of it.
struct BadScore {
    const char* body;
    const char* message;
};

// Some expected numbers follow from the body: 15 drum steps at four to a beat make 3.75 beats, and
// one 4/4 bar at tempo 120 lasts 2 seconds, so 1000 repeats pass ten minutes. The bar line's
// column is counted from just after the colon.
TEST(SoundNotation, FaultyScoresAreRefusedWithTheirLine) {
    const BadScore kCases[] = {
        {"pattern a bars=1\n  lead: c4 d4 e4\nend\nsong\n  a\nend\n", "3 beats written, 4 wanted"},
        {"pattern a bars=1\n  lead: c4 d4 | e4 f4\nend\nsong\n  a\nend\n",
         "bad.tune:5: column 8: bar line at beat 2"},
        {"pattern a bars=1\n  lead: c4 d4 e4 h4\nend\nsong\n  a\nend\n", "unexpected 'h'"},
        {"pattern a bars=1\n  lead: {Hm}1\nend\nsong\n  a\nend\n", "bad chord"},
        {"pattern a bars=1\n  lead: c5\nend\nsong\n  a\nend\n", "does not divide a whole"},
        {"pattern a bars=1\n  kick: x..x..x..x..x..\nend\nsong\n  a\nend\n",
         "3.75 beats written, 4 wanted"},
        {"pattern a bars=1\n  kick: x..y\nend\nsong\n  a\nend\n", "steps are X x o ."},
        {"pattern a bars=1\n  bass: c1\nend\nsong\n  a\nend\n", "unknown instrument: bass"},
        {"pattern a bars=1\n  lead: c1\nend\nsong\n  b\nend\n", "unknown pattern: b"},
        {"pattern a bars=2\n  lead: c1 c1\nend\npattern b bars=3\n  lead: c1 c1 c1\nend\n"
         "song\n  a b\nend\n",
         "does not divide the line's bars"},
        {"instrument pad wave=saw atack=0.2\n", "unknown key: atack"},
        {"pattern a bars=1\n  lead: c1\n", "not closed"},
        {"", "no song"},
        {"pattern a bars=1\n  lead: r1\nend\nsong\n  a x1000\nend\n", "longer than ten minutes"},
        {"drum boom kind=kick decay=50\n", "decay 0.1..4"},
    };
    FreshFolder dir;
    ASSERT_FALSE(dir.path.empty());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.body);
        fs::path score = dir.path / "bad.tune";
        writeText(score, std::string(kHead) + c.body);
        fs::path ogg = dir.path / "bad.ogg";
        pid_t pid = start({(kBuild / "tools/musicgen/velko_musicgen").string(), score.string(),
                           ogg.string(), (dir.path / "bad.png").string()},
                          (dir.path / "err.txt").string());
        // Exactly 1 is wanted, so a crash or another exit code does not pass for a refusal.
        EXPECT_EQ(exitCodeOf(pid), 1);
        EXPECT_NE(slurp(dir.path / "err.txt").find(c.message), std::string::npos)
            << slurp(dir.path / "err.txt");
        // The output name is shared by all cases, so a file written by one would also fail those
        // after it.
        EXPECT_FALSE(fs::exists(ogg));
    }
}

TEST(SoundNotation, ASmallScoreRendersItsExactLength) {
    FreshFolder dir;
    ASSERT_FALSE(dir.path.empty());
    // two bars of 4/4 at 120 beats a minute: four seconds
    writeText(dir.path / "tiny.tune", std::string(kHead) +
                                          "pattern a bars=2\n  lead: o4 l8 c d e f g a b > c | "
                                          "[c e g]1\n  kick: x...x...x...x... | X...............\n"
                                          "end\nsong\n  a\nend\n");
    pid_t pid = start({(kBuild / "tools/musicgen/velko_musicgen").string(),
                       (dir.path / "tiny.tune").string(), (dir.path / "tiny.ogg").string(),
                       (dir.path / "tiny.png").string()});
    ASSERT_TRUE(finishedWell(pid));
    MixerSession mixer;
    ASSERT_TRUE(mixer.ready()) << Mix_GetError();
    Decoded d;
    ASSERT_TRUE(decode(readFile(dir.path / "tiny.ogg"), mixer.frequency(), d));
    // The tolerance is a single sample frame, so even a short padding at the end of the track
    // fails.
    EXPECT_NEAR(d.seconds, 4.0, 1.0 / mixer.frequency());
    EXPECT_GT(d.rms, 0.01);
}

// With "--expect 2" a file must hold sounds 1 and 2. Where both are present, the fault sits in
// sound 1 and sound 2 is good.
TEST(SoundNotation, EffectsFileMustHoldEveryNumberOnce) {
    const BadScore kCases[] = {
        {"sound 1 a\n  tone sine 440\nsound 1 b\n  tone sine 440\n", "given twice: 1"},
        {"sound 1 a\n  tone sine 440\nsound 3 b\n  tone sine 440\n", "exactly 1..2"},
        {"sound 1 a\nsound 2 b\n  tone sine 440\n", "sound 1 has no tone"},
        {"sound 1 a\n  tone sine 440 env=0.1,0.1\nsound 2 b\n  tone sine 440\n", "env=attack"},
        {"sound 1 a\n  tone buzz 440\nsound 2 b\n  tone sine 440\n", "unknown wave: buzz"},
        {"sound 1 a\n  tone sine 440 env=0,30,1\nsound 2 b\n  tone sine 440\n", "past ten seconds"},
        {"sound 1 a level=1.5\n  tone sine 440\nsound 2 b\n  tone sine 440\n", "level lies"},
    };
    FreshFolder dir;
    ASSERT_FALSE(dir.path.empty());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.body);
        writeText(dir.path / "fx.txt", c.body);
        pid_t pid = start({(kBuild / "tools/sfxgen/velko_sfxgen").string(),
                           (dir.path / "fx.txt").string(), dir.path.string(), "--expect", "2"},
                          (dir.path / "err.txt").string());
        EXPECT_EQ(exitCodeOf(pid), 1);
        EXPECT_NE(slurp(dir.path / "err.txt").find(c.message), std::string::npos)
            << slurp(dir.path / "err.txt");
        // A good sound 2 must stay unwritten too, which shows that a fault anywhere stops the
        // whole file and not just its own sound.
        EXPECT_FALSE(fs::exists(dir.path / "02.wav"));
    }
}

}  // namespace

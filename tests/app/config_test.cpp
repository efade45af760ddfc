/*
 * Checks how loadConfig turns ini text into a GameConfig, both from an IniFile already parsed and
 * from a path on disk. Fields are set to odd values before most loads, so a field that loadConfig
 * leaves alone shows up as a wrong result. The table test holds one setting per row with the value
 * expected after defaults, limits and conversions.
 */
#include "app/config.h"

#include <gtest/gtest.h>

#include "app/ini_file.h"

namespace {

GameConfig fromText(const char* text) {
    IniFile ini;
    ini.parse(text);
    GameConfig c;
    c.ScreenMode = 99;  // loadConfig must set every field, not rely on the caller
    c.FrameSkip = 99;
    loadConfig(&c, ini);
    return c;
}

TEST(Config, NoFileGivesTheDefaults) {
    GameConfig c;
    // Set off the default on purpose: a missing file must still write 70 here, not leave the
    // caller's value.
    c.BgmVolume = 1;
    loadConfig(&c, (testing::TempDir() + "no_such_config.ini").c_str());
    EXPECT_EQ(c.ScreenMode, 1);
    EXPECT_FALSE(c.ViewFps);
    EXPECT_FALSE(c.NoVSync);
    EXPECT_FALSE(c.LowTex);
    EXPECT_FALSE(c.LowEffect);
    EXPECT_FALSE(c.NoFog);
    EXPECT_EQ(c.FrameSkip, 0);
    EXPECT_EQ(c.BgmVolume, 70);
    EXPECT_EQ(c.SeVolume, 70);
    // The position is the action: 0 is UP, 4 SHOT, 5 BOMB and 8 PAUSE, as the rows and the file
    // test below show. Both players get the same defaults.
    const uint8_t keys[9] = {200, 208, 203, 205, 44, 45, 46, 42, 1};
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(c.Device[p], 0);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(c.keys[p][k], keys[k]);
    }
}

TEST(Config, ClampsAndConversions) {
    struct Case {
        const char* text;
        int (*field)(const GameConfig&);
        int want;
    } cases[] = {
        {"[Graphic]\nScreenMode=5\n", [](const GameConfig& c) { return c.ScreenMode; }, 1},
        {"[Graphic]\nScreenMode=-1\n", [](const GameConfig& c) { return c.ScreenMode; }, 1},
        {"[Graphic]\nScreenMode=2\n", [](const GameConfig& c) { return c.ScreenMode; }, 2},
        {"[Graphic]\nScreenMode=0\n", [](const GameConfig& c) { return c.ScreenMode; }, 0},
        {"[Graphic]\nNoFog=2\n", [](const GameConfig& c) { return int(c.NoFog); }, 1},
        {"[Graphic]\nFrameSkip=-3\n", [](const GameConfig& c) { return c.FrameSkip; }, 0},
        {"[Graphic]\nFrameSkip=7\n", [](const GameConfig& c) { return c.FrameSkip; }, 7},
        {"[Sound]\nSeVolume=-20\n", [](const GameConfig& c) { return c.SeVolume; }, -20},
        {"[Sound]\nBgmVolume=250\n", [](const GameConfig& c) { return c.BgmVolume; }, 250},
        {"[Input_1P]\nSHOT=300\n", [](const GameConfig& c) { return int(c.keys[0][4]); }, 44},
        {"[Input_2P]\nPAUSE=-1\n", [](const GameConfig& c) { return int(c.keys[1][8]); }, 255},
        {"[Input_2P]\nDevice=12\n", [](const GameConfig& c) { return c.Device[1]; }, 12},
        {"[Input_2P]\nDevice=-4\n", [](const GameConfig& c) { return c.Device[1]; }, -4},
        // names without case, values with spaces and trailing text
        {"[graphic]\nscreenmode = 0\n", [](const GameConfig& c) { return c.ScreenMode; }, 0},
        {"[GRAPHIC]\r\nFRAMESKIP=  4 frames\r\n", [](const GameConfig& c) { return c.FrameSkip; },
         4},
        // a value without digits reads as 0; an empty one keeps the default
        {"[Sound]\nBgmVolume=loud\n", [](const GameConfig& c) { return c.BgmVolume; }, 0},
        {"[Sound]\nBgmVolume=\n", [](const GameConfig& c) { return c.BgmVolume; }, 70},
        // first occurrence wins; keys outside any section count for nothing
        {"[Sound]\nSeVolume=10\nSeVolume=20\n", [](const GameConfig& c) { return c.SeVolume; }, 10},
        {"SeVolume=10\n[Sound]\n", [](const GameConfig& c) { return c.SeVolume; }, 70},
        // unknown sections and keys are ignored, comments skipped
        {"[Debug]\nScreenMode=0\n[Network]\nPort=1\n[Graphic]\n;ScreenMode=0\nFoo=3\n",
         [](const GameConfig& c) { return c.ScreenMode; }, 1},
        {"[Input_1P]\nUP=17\n", [](const GameConfig& c) { return int(c.keys[1][0]); }, 200},
    };
    // Out-of-range values are treated differently by field. ScreenMode returns to its default 1
    // for 5 and for -1, a negative FrameSkip becomes 0, and volumes and Device pass unchanged,
    // even -20 or 250. Key codes keep their low eight bits: -1 becomes 255, and 300 - 256 gives
    // 44.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.field(fromText(c.text)), c.want);
    }
}

TEST(Config, ReadsAFileFromDisk) {
    const std::string path = testing::TempDir() + "config_test.ini";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[Graphic]\nScreenMode=0\nViewFps=1\n[Input_1P]\nDevice=1\nBOMB=57\n", f);
    // Closing flushes the text to disk; loadConfig opens the file by its path and could otherwise
    // find it empty.
    std::fclose(f);
    GameConfig c;
    loadConfig(&c, path.c_str());
    std::remove(path.c_str());
    EXPECT_EQ(c.ScreenMode, 0);
    EXPECT_TRUE(c.ViewFps);
    EXPECT_EQ(c.Device[0], 1);
    EXPECT_EQ(c.keys[0][5], 57);
    // The file has no section for the second player, whose key stays at the default while the
    // first player's changes to 57.
    EXPECT_EQ(c.keys[1][5], 45);
}

}  // namespace

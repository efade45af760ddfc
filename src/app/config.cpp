/*
 * Fills a GameConfig from ini values: the path overload loads an IniFile and hands it to the
 * other, which looks up each setting by section and key.
 */
#include "app/config.h"

#include "app/ini_file.h"

namespace {
// Read with the same index as GameConfig::keys, so the order here decides which slot a name fills.
constexpr const char* kKeyNames[GameConfig::kKeys] = {"UP",   "DOWN", "LEFT", "RIGHT", "SHOT",
                                                      "BOMB", "MATE", "SLOW", "PAUSE"};
constexpr const char* kInputSections[GameConfig::kPlayers] = {"Input_1P", "Input_2P"};
}  // namespace

void loadConfig(GameConfig* config, const char* path) {
    IniFile ini;
    ini.load(path);
    loadConfig(config, ini);
}

void loadConfig(GameConfig* config, const IniFile& ini) {
    // Fallbacks come from a fresh object, so they do not depend on what config already holds.
    const GameConfig defaults;
    GameConfig& c = *config;
    c.ScreenMode = ini.getInt("Graphic", "ScreenMode", defaults.ScreenMode);
    // A number outside 0..2 becomes 1, not the default: 7 gives 1.
    if (c.ScreenMode < 0 || c.ScreenMode > 2) c.ScreenMode = 1;
    c.ViewFps = ini.getInt("Graphic", "ViewFps", 0) != 0;
    c.NoVSync = ini.getInt("Graphic", "NoVSync", 0) != 0;
    c.LowTex = ini.getInt("Graphic", "LowTex", 0) != 0;
    c.LowEffect = ini.getInt("Graphic", "LowEffect", 0) != 0;
    c.NoFog = ini.getInt("Graphic", "NoFog", 0) != 0;
    c.FrameSkip = ini.getInt("Graphic", "FrameSkip", 0);
    if (c.FrameSkip < 0) c.FrameSkip = 0;
    c.BgmVolume = ini.getInt("Sound", "BgmVolume", defaults.BgmVolume);
    c.SeVolume = ini.getInt("Sound", "SeVolume", defaults.SeVolume);
    for (int p = 0; p < GameConfig::kPlayers; ++p) {
        c.Device[p] = ini.getInt(kInputSections[p], "Device", 0);
        for (int k = 0; k < GameConfig::kKeys; ++k) {
            const int v = ini.getInt(kInputSections[p], kKeyNames[k], defaults.keys[p][k]);
            // Keeps the low byte only: 300 is stored as 44, -1 as 255.
            c.keys[p][k] = static_cast<uint8_t>(v & 0xFF);
        }
    }
}

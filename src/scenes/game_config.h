// The settings of "./config.ini" as the game uses them; app/config.h reads them at start-up.
#pragma once

#include <cstdint>

struct GameConfig {
    static constexpr int kPlayers = 2;
    static constexpr int kKeys = 9;  // UP, DOWN, LEFT, RIGHT, SHOT, BOMB, MATE, SLOW, PAUSE

    int ScreenMode = 1;  // 0 windowed, 1 full screen 32-bit, 2 full screen 16-bit
    bool ViewFps = false;
    bool NoVSync = false;
    bool LowTex = false;
    bool LowEffect = false;
    bool NoFog = false;
    int FrameSkip = 0;
    int BgmVolume = 70;
    int SeVolume = 70;
    int Device[kPlayers] = {0, 0};  // 0 keyboard, n the n-th joypad found at start-up
    // DirectInput keyboard scan codes, or joypad entry indices (0..3 directions, 4 + n button n)
    uint8_t keys[kPlayers][kKeys] = {{200, 208, 203, 205, 44, 45, 46, 42, 1},
                                     {200, 208, 203, 205, 44, 45, 46, 42, 1}};
};

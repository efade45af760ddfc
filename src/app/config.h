// Settings read once from "config.ini" at start-up (in the working folder, or in the user's data
// folder when the game is installed); the game never writes the file.
#pragma once

#include "scenes/game_config.h"

class IniFile;

void loadConfig(GameConfig* config, const char* path);
void loadConfig(GameConfig* config, const IniFile& ini);

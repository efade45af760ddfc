// Settings read once from "./config.ini" at start-up; the game never writes the file.
#pragma once

#include "scenes/game_config.h"

class IniFile;

void loadConfig(GameConfig* config);
void loadConfig(GameConfig* config, const char* path);
void loadConfig(GameConfig* config, const IniFile& ini);

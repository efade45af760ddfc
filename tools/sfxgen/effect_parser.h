// Reads the effect description file: "sound N name [level= echo=]" followed by "tone" lines.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "effect.h"

// Throws std::runtime_error with "file:line: message" on any mistake.
std::vector<Effect> parseEffects(std::istream& in, const std::string& fileName);

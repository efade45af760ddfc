// Reads a piece written in our notation (see data/music/README.md) into a Score.
#pragma once

#include <istream>
#include <string>

#include "score.h"

// Throws std::runtime_error with "file:line: message" on any mistake.
Score parseScore(std::istream& in, const std::string& fileName);

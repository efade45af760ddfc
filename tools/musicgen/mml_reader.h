// Reads one line of note text ("o4 l8 c e g > c4 | {Am}2 r2") into a voice.
#pragma once

#include <string>

#include "score.h"

class MmlReader {
public:
    MmlReader(Voice& target, int ticksPerBar) : voice(target), barTicks(ticksPerBar) {}

    // Appends the line's notes; throws std::runtime_error on a mistake, naming the column.
    void readTonal(const std::string& text);
    // Drum steps: one character a sixteenth, 'X' accent, 'x' hit, 'o' soft, '.' rest.
    void readSteps(const std::string& text);

private:
    int readLength();
    int readNumber();
    int readNote();
    void readChordSymbol(std::vector<int>& pitches);
    void append(std::vector<int> pitches, int length);

    Voice& voice;
    int barTicks;
    std::string src;
    size_t at = 0;
    int& octave = voice.octave;
    int& defaultLength = voice.defaultLength;
    double& velocity = voice.velocity;
};

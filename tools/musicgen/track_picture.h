// A picture of a track for people to look at: the waveform above, a spectrogram below.
#pragma once

#include <string>
#include <vector>

// Interleaved stereo; writes a PNG through libpng. False when the file fails.
bool writeTrackPicture(const std::string& path, const std::vector<float>& stereo, int sampleRate);

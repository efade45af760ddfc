// Ogg Vorbis through libvorbisenc with a fixed stream serial: the same samples give the same file.
#pragma once

#include <string>
#include <vector>

// Interleaved stereo at sampleRate; quality -0.1..1 as libvorbisenc's VBR scale.
bool writeOgg(const std::string& path, const std::vector<float>& stereo, int sampleRate,
              float quality, int serial, const std::string& title);

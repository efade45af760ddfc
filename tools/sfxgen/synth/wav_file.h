// 16-bit PCM RIFF/WAVE writer: fixed header, no metadata, so equal samples give equal bytes.
#pragma once

#include <string>
#include <vector>

namespace synth {

// Samples in [-1, 1] (clamped), interleaved when channels is 2. False when the file fails.
bool writeWav(const std::string& path, const std::vector<float>& samples, int channels,
              int sampleRate);

}  // namespace synth

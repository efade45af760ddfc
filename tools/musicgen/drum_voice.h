// The drum sounds of the music: all made from sines and noise, no samples.
#pragma once

#include <cstdint>
#include <vector>

#include "score.h"

// One hit, mono, starting at its first sample; velocity 0..1.
std::vector<double> renderDrum(const Instrument& drum, double velocity, std::uint32_t seed,
                               int sampleRate);

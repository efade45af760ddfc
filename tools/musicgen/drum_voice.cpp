/*
 * Synthesizes one drum hit as a decaying sine with falling pitch plus filtered noise with its own
 * envelope. A table of shapes gives the character of each kind, and the instrument's tune and
 * decayScale bend it. The render loop sums both parts sample by sample, scales them by velocity,
 * and finally fades the end of the buffer.
 */
#include "drum_voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "synth/noise.h"
#include "synth/svf_filter.h"

namespace {

// Filled by position in shapeOf(), so a new or moved field means changing every row there.
// Frequencies are in hertz, and decay times are those in which the level falls to about 37
// percent.
struct DrumShape {
    double length;    // seconds
    double toneFreq;  // 0: no tone
    double toneDrop;  // extra pitch at the start, as a factor, falling over toneFall seconds
    double toneFall;
    double toneDecay;
    double toneLevel;
    synth::FilterMode noiseFilter;
    double noiseCut;
    double noiseDecay;
    double noiseLevel;
    double noiseAttack;
};

DrumShape shapeOf(DrumKind kind) {
    using F = synth::FilterMode;
    switch (kind) {
        case DrumKind::Kick:
            // The pitch starts at 48 * (1 + 2.6) = 172.8 Hz, is near 94 Hz after 0.035 s, and
            // settles at 48 Hz.
            return {0.5, 48, 2.6, 0.035, 0.22, 1.0, F::LowPass, 3000, 0.004, 0.35, 0};
        case DrumKind::Snare:
            return {0.4, 190, 0.4, 0.02, 0.07, 0.5, F::HighPass, 1400, 0.13, 0.8, 0};
        case DrumKind::Clap:
            return {0.45, 0, 0, 0, 0, 0, F::BandPass, 1300, 0.14, 1.0, 0};
        case DrumKind::Hat:
            return {0.12, 0, 0, 0, 0, 0, F::HighPass, 7500, 0.028, 0.7, 0};
        case DrumKind::OpenHat:
            return {0.6, 0, 0, 0, 0, 0, F::HighPass, 6500, 0.22, 0.6, 0};
        case DrumKind::Crash:
            return {2.5, 0, 0, 0, 0, 0, F::HighPass, 4200, 0.8, 0.55, 0.002};
        case DrumKind::Tom:
            return {0.6, 110, 0.6, 0.06, 0.24, 1.0, F::LowPass, 1200, 0.02, 0.2, 0};
        case DrumKind::Shaker:
            return {0.15, 0, 0, 0, 0, 0, F::BandPass, 6000, 0.04, 0.7, 0.012};
        case DrumKind::None:
            break;
    }
    // No tone and a noise level of 0: a tenth of a second of silence before scaling.
    return {0.1, 0, 0, 0, 0, 0, F::Off, 1000, 0.1, 0, 0};
}

}  // namespace

std::vector<double> renderDrum(const Instrument& drum, double velocity, std::uint32_t seed,
                               int sampleRate) {
    DrumShape d = shapeOf(drum.drum);
    double scale = drum.decayScale;
    // decayScale stretches the buffer along with the decays, so a longer tail still has room.
    auto count = static_cast<size_t>(d.length * scale * sampleRate);
    std::vector<double> out(count, 0.0);
    synth::Noise noise(seed);
    synth::SvfFilter filter;
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        double s = 0.0;
        // Shapes without a tone have zero toneFall and toneDecay, so this test also keeps those
        // divisions from running.
        if (d.toneFreq > 0) {
            double f = d.toneFreq * drum.tune * (1.0 + d.toneDrop * std::exp(-t / d.toneFall));
            // Phase is summed in cycles because the frequency changes with each sample; computing
            // it as f * t would bend the pitch wrongly. Keeping only the fraction stops it from
            // growing.
            phase += f / sampleRate;
            phase -= std::floor(phase);
            s += d.toneLevel * std::sin(2 * std::numbers::pi * phase) *
                 std::exp(-t / (d.toneDecay * scale));
        }
        double n = noise.next();
        double env = std::exp(-t / (d.noiseDecay * scale));
        if (d.noiseAttack > 0 && t < d.noiseAttack) env *= t / d.noiseAttack;
        if (drum.drum == DrumKind::Clap) {
            // three quick slaps before the tail
            double slap = std::fmod(t, 0.011);
            // Replaces the envelope computed above. The slap time restarts every 11 ms, so 33 ms
            // hold three bursts: at t = 0.012 it is 0.001 and the level about 0.72. The tail then
            // starts again from full level.
            env = t < 0.033 ? std::exp(-slap / 0.003)
                            : std::exp(-(t - 0.033) / (d.noiseDecay * scale));
        }
        s += d.noiseLevel * env *
             filter.process(d.noiseFilter, n, d.noiseCut * drum.tune, 0.9, sampleRate);
        out[i] = s * velocity;
    }
    // the last few milliseconds fade out so a long tail never stops on a click
    size_t fade = std::min<size_t>(count, static_cast<size_t>(sampleRate / 200));
    // Counts back from the end, so i = 0 silences the very last sample. At 44100 Hz the fade is
    // 220 samples, or the whole hit if that is shorter.
    for (size_t i = 0; i < fade; ++i) out[count - 1 - i] *= static_cast<double>(i) / fade;
    return out;
}

/*
 * Generates waves sample by sample from a phase that runs from 0 to 1 per cycle. next() shapes the
 * saw and square from the phase and smooths their jumps with polyBlep, while the triangle is a
 * running sum of the square. nextFm() bends a sine's phase with a second sine. Both read the phase
 * before advancing it, so a frequency change between calls causes no jump in phase.
 */
#include "synth/oscillator.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace synth {

namespace {

// Correction around a step of the naive wave; t is the phase, dt the step per sample.
double polyBlep(double t, double dt) {
    // Only phases within one step of the wrap are corrected. With dt at 0 neither branch is taken,
    // so nothing divides by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double wrap(double x) { return x - std::floor(x); }

}  // namespace

bool parseWave(const char* name, Wave& out) {
    static const struct {
        const char* name;
        Wave wave;
    } kWaves[] = {{"sine", Wave::Sine},
                  {"square", Wave::Square},
                  {"saw", Wave::Saw},
                  {"triangle", Wave::Triangle},
                  {"noise", Wave::Noise}};
    for (const auto& w : kWaves) {
        if (std::strcmp(name, w.name) == 0) {
            out = w.wave;
            return true;
        }
    }
    return false;
}

double Oscillator::next(Wave wave, double freq, double sampleRate, double duty) {
    double dt = freq / sampleRate;
    // Stays under half the sample rate; at 44100 the limit is 21609 Hz.
    if (dt > 0.49) dt = 0.49;
    if (dt < 0.0) dt = 0.0;
    double t = phase;
    double v = 0.0;
    switch (wave) {
        case Wave::Sine:
            v = std::sin(2.0 * std::numbers::pi * t);
            break;
        case Wave::Saw:
            // The saw drops from 1 to -1 at the wrap, hence the minus: at t = 0 the result is -1 +
            // 1 = 0, the middle of the jump.
            v = 2.0 * t - 1.0 - polyBlep(t, dt);
            break;
        case Wave::Square:
        case Wave::Triangle: {
            double d = wave == Wave::Triangle ? 0.5 : duty;
            v = t < d ? 1.0 : -1.0;
            v += polyBlep(t, dt);
            // The wave rises at phase 0 and falls at d; shifting the phase by d moves the fall to
            // 0, where polyBlep expects an edge.
            v -= polyBlep(wrap(t - d + 1.0), dt);
            // Half a cycle lasts 0.5 / dt samples and each adds about 4 * dt, so the sum travels
            // 2, the span from -1 to 1. The small leak lets any offset die away.
            if (wave == Wave::Triangle) {
                // leaky integration of the square keeps the triangle band-limited too
                triState = dt * 4.0 * v + (1.0 - dt * 0.05) * triState;
                v = triState;
            }
            break;
        }
        case Wave::Noise:
            v = 0.0;  // noise has its own source
            break;
    }
    phase = wrap(t + dt);
    return v;
}

double Oscillator::nextFm(double freq, double sampleRate, double ratio, double index) {
    double mod = std::sin(2.0 * std::numbers::pi * modPhase);
    double v =
        std::sin(2.0 * std::numbers::pi * wrap(phase + index * mod / (2.0 * std::numbers::pi)));
    // The index is in radians, so it was divided by 2 pi above to match a phase counted in cycles.
    phase = wrap(phase + freq / sampleRate);
    modPhase = wrap(modPhase + freq * ratio / sampleRate);
    return v;
}

}  // namespace synth

// Band-limited oscillators (polyBLEP edges) so high notes do not fold back as whistles.
#pragma once

namespace synth {

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// Parses "sine", "square", "saw", "triangle", "noise"; false for anything else.
bool parseWave(const char* name, Wave& out);

class Oscillator {
public:
    explicit Oscillator(double startPhase = 0.0) : phase(startPhase) {}

    // One sample at the given frequency; duty is the high share of a square wave.
    double next(Wave wave, double freq, double sampleRate, double duty = 0.5);

    // Sine with phase modulation (two-operator FM): modulator at ratio x freq, depth index.
    double nextFm(double freq, double sampleRate, double ratio, double index);

private:
    double phase;
    double modPhase = 0.0;
    double triState = 0.0;
};

}  // namespace synth

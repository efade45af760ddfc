// State-variable filter (trapezoidal form): stays stable while its cutoff sweeps every sample.
#pragma once

#include <cmath>
#include <numbers>

namespace synth {

enum class FilterMode { Off, LowPass, HighPass, BandPass };

// Carries the memory of one signal from sample to sample, so each independent signal needs its own
// object.
class SvfFilter {
public:
    double process(FilterMode mode, double in, double cutoff, double q, double sampleRate) {
        if (mode == FilterMode::Off) return in;
        // The initial -1 values differ from any ordinary cutoff and q, so the first filtered
        // sample computes the coefficients.
        if (cutoff != lastCutoff || q != lastQ) {
            // the tangent is the costly part; callers that sweep slowly pass a held cutoff
            lastCutoff = cutoff;
            lastQ = q;
            double fc = cutoff;
            if (fc < 10.0) fc = 10.0;
            // The tangent grows without bound towards half the sample rate; at 44100 the cutoff
            // stops at 19845 Hz.
            if (fc > sampleRate * 0.45) fc = sampleRate * 0.45;
            g = std::tan(std::numbers::pi * fc / sampleRate);
            // Damping is the inverse of q: 0.5 gives 2, and the floor of 0.05 limits it to 20.
            k = 1.0 / (q > 0.05 ? q : 0.05);
            a1 = 1.0 / (1.0 + g * (g + k));
            a2 = g * a1;
            a3 = g * a2;
        }
        double v3 = in - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        // Both states advance only after v1 and v2 were taken from the old ones; updating earlier
        // would mix two samples.
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        switch (mode) {
            case FilterMode::LowPass:
                return v2;
            case FilterMode::HighPass:
                return in - k * v1 - v2;
            case FilterMode::BandPass:
                return v1;
            case FilterMode::Off:
                break;
        }
        return in;
    }

private:
    double ic1 = 0.0;
    double ic2 = 0.0;
    double lastCutoff = -1.0;
    double lastQ = -1.0;
    double g = 0.0, k = 1.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
};

}  // namespace synth

/*
 * Renders an effect into samples by adding all its voices into one shared buffer, which
 * renderVoice lengthens when a voice runs past its end. The echo is mixed in next, then the peak
 * is measured and the whole scaled to the effect's level. That order matters: an echo added after
 * the scaling could push the peak beyond the level. Samples stay double until then, so the raw sum
 * may exceed 1 without clipping.
 */
#include "effect_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "synth/noise.h"

namespace {

// Rises linearly, holds at 1, then falls along a square: halfway through the release the value is
// 0.5 * 0.5 = 0.25.
double envelopeAt(const EffectVoice& v, double t) {
    if (t < 0) return 0.0;
    if (t < v.attack) return t / v.attack;
    t -= v.attack;
    if (t < v.hold) return 1.0;
    t -= v.hold;
    if (t >= v.release) return 0.0;
    double x = 1.0 - t / v.release;
    return x * x;
}

void renderVoice(const EffectVoice& v, std::vector<double>& out) {
    // Lives outside the repeat loop, so each repeat continues the noise sequence, while the
    // oscillator and filter below start afresh.
    synth::Noise noise(v.seed);
    for (int r = 0; r < v.repeats; ++r) {
        // Steps 0,4,7 with five repeats play 0,4,7,0,4; a step of 12 doubles the frequency.
        double semis = v.steps.empty() ? 0.0 : v.steps[static_cast<size_t>(r) % v.steps.size()];
        double ratio = std::pow(2.0, semis / 12.0);
        double gain = v.gain * std::pow(v.repeatGain, r);
        double begin = v.start + v.interval * r;
        auto first = static_cast<size_t>(std::llround(begin * kEffectRate));
        auto count = static_cast<size_t>(std::llround(v.length() * kEffectRate));
        if (out.size() < first + count) out.resize(first + count, 0.0);
        synth::Oscillator osc;
        synth::SvfFilter filter;
        double held = 0.0;
        // Starting at 1 makes the first sample draw a value at once. At f = 11025 the phase then
        // gains 0.25 per sample, so a new value comes every fourth sample.
        double holdPhase = 1.0;
        for (size_t i = 0; i < count; ++i) {
            double t = static_cast<double>(i) / kEffectRate;
            double x = t / v.length();
            double f = v.linearSweep ? v.freqFrom + (v.freqTo - v.freqFrom) * x
                                     : v.freqFrom * std::pow(v.freqTo / v.freqFrom, x);
            // The exponential sweep needs both ends above zero; otherwise this linear one replaces
            // it. From 880 to 220 the midpoint is 440 exponentially and 550 linearly.
            if (v.freqFrom <= 0 || v.freqTo <= 0) f = v.freqFrom + (v.freqTo - v.freqFrom) * x;
            f *= ratio;
            if (v.vibRate > 0) {
                f *= std::pow(2.0,
                              v.vibDepth / 12.0 * std::sin(2 * std::numbers::pi * v.vibRate * t));
            }
            double env = envelopeAt(v, t);
            double s = 0.0;
            if (v.wave == synth::Wave::Noise) {
                // sample and hold: a lower rate gives a coarser, grittier noise
                holdPhase += f > 0 ? f / kEffectRate : 1.0;
                if (holdPhase >= 1.0) {
                    holdPhase -= std::floor(holdPhase);
                    held = noise.next();
                }
                s = held;
            } else if (v.fmRatio > 0) {
                // Scaling the index by the envelope makes the tone lose brightness as it fades.
                s = osc.nextFm(f, kEffectRate, v.fmRatio, v.fmIndex * env);
            } else {
                s = osc.next(v.wave, f, kEffectRate, v.duty);
            }
            double cut = v.cutFrom * std::pow(v.cutTo / v.cutFrom, x);
            s = filter.process(v.filter, s, cut, v.q, kEffectRate);
            out[first + i] += s * env * gain;
        }
    }
}

}  // namespace

std::vector<float> renderEffect(const Effect& effect) {
    std::vector<double> mix;
    for (const auto& v : effect.voices) renderVoice(v, mix);
    if (effect.echoTime > 0) {
        // echoes until they fall below -40 dB, within the effect's short length
        int taps = 1;
        while (std::pow(effect.echoFeedback, taps) > 0.01 && taps < 12) ++taps;
        auto delay = static_cast<size_t>(std::llround(effect.echoTime * kEffectRate));
        // Room for the tail: feedback 0.5 gives 7 taps, since 0.5^6 is about 0.016 and 0.5^7 about
        // 0.008, so the buffer grows by seven delays.
        mix.resize(mix.size() + delay * static_cast<size_t>(taps), 0.0);
        std::vector<double> wet(mix.size(), 0.0);
        for (size_t i = delay; i < mix.size(); ++i) {
            // Going forward, wet[i - delay] is already final, so each echo feeds the next. The
            // separate buffer keeps the dry mix unchanged meanwhile.
            wet[i] = mix[i - delay] + effect.echoFeedback * wet[i - delay];
        }
        for (size_t i = 0; i < mix.size(); ++i) mix[i] += effect.echoMix * wet[i];
    }
    double peak = 0.0;
    for (double s : mix) peak = std::max(peak, std::fabs(s));
    // A silent mix has no peak to divide by and simply stays at zero.
    double scale = peak > 0 ? effect.level / peak : 0.0;
    std::vector<float> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) out[i] = static_cast<float>(mix[i] * scale);
    // a short fade at the very end so no effect stops on a click
    size_t fade = std::min<size_t>(out.size(), 64);
    // Counts back from the end: i = 0 is the last sample and becomes 0, the ones before it are cut
    // less and less.
    for (size_t i = 0; i < fade; ++i) {
        out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    return out;
}

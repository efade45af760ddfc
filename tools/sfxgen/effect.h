// One sound effect as the description file gives it: a few voices mixed, then levelled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth/oscillator.h"
#include "synth/svf_filter.h"

struct EffectVoice {
    synth::Wave wave = synth::Wave::Sine;
    double freqFrom = 440.0;  // for noise: the sample-and-hold rate, 0 = every sample
    double freqTo = 440.0;
    bool linearSweep = false;
    double start = 0.0;
    double attack = 0.001;
    double hold = 0.0;
    double release = 0.1;
    double gain = 1.0;
    double duty = 0.5;
    double vibRate = 0.0;
    double vibDepth = 0.0;  // semitones
    synth::FilterMode filter = synth::FilterMode::Off;
    double cutFrom = 1000.0;
    double cutTo = 1000.0;
    double q = 0.707;
    double fmRatio = 0.0;  // 0: no frequency modulation
    double fmIndex = 0.0;
    int repeats = 1;
    double interval = 0.0;
    std::vector<double> steps;  // semitone offsets of successive repeats, cycled
    double repeatGain = 1.0;
    std::uint32_t seed = 1;

    double length() const { return attack + hold + release; }
    double end() const { return start + interval * (repeats - 1) + length(); }
};

struct Effect {
    int number = 0;
    std::string name;
    double level = 0.5;  // peak after levelling, as a share of full scale
    double echoTime = 0.0;
    double echoFeedback = 0.0;
    double echoMix = 0.0;
    std::vector<EffectVoice> voices;
};

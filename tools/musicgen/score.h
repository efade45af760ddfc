// A piece of music as our notation describes it: instruments, patterns of notes, the song order.
#pragma once

#include <string>
#include <vector>

#include "synth/oscillator.h"
#include "synth/svf_filter.h"

constexpr int kTicksPerBeat = 48;    // a quarter note
constexpr int kTicksPerWhole = 192;  // note length n lasts kTicksPerWhole / n ticks

enum class DrumKind { None, Kick, Snare, Clap, Hat, OpenHat, Crash, Tom, Shaker };

struct Instrument {
    std::string name;
    DrumKind drum = DrumKind::None;
    synth::Wave wave = synth::Wave::Square;
    double duty = 0.5;
    int unison = 1;
    double detune = 0.0;  // cents between the outermost unison voices
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 0.7;
    double release = 0.1;
    double gain = 0.3;
    double pan = 0.0;   // -1 left .. 1 right
    double gate = 1.0;  // share of the written length that the key is held
    synth::FilterMode filter = synth::FilterMode::Off;
    double cutoff = 8000.0;
    double cutEnv = 0.0;  // Hz added at the start of a note, decaying over cutDecay
    double cutDecay = 0.2;
    double q = 0.707;
    double vibRate = 0.0;
    double vibDepth = 0.0;  // semitones
    double vibDelay = 0.0;
    double fmRatio = 0.0;
    double fmIndex = 0.0;
    double fmDecay = 0.5;
    int arp = 0;  // a chord on this instrument is broken into notes of length 1/arp
    double echo = 0.0;
    double reverb = 0.0;
    double tune = 1.0;        // drums: pitch factor
    double decayScale = 1.0;  // drums: length factor
};

// "3" or "3.75": a tick count as beats, for messages.
inline std::string beatsText(int ticks) {
    std::string s = std::to_string(ticks / kTicksPerBeat);
    int rest = ticks % kTicksPerBeat;
    if (rest != 0) {
        std::string frac = std::to_string(static_cast<double>(rest) / kTicksPerBeat).substr(1);
        while (frac.back() == '0') frac.pop_back();
        s += frac;
    }
    return s;
}

struct NoteEvent {
    int tick = 0;
    int length = 0;
    std::vector<int> pitches;  // MIDI numbers, ascending; empty for a drum hit
    double velocity = 1.0;
};

struct Voice {
    std::string key;
    int instrument = 0;
    int length = 0;  // ticks written so far
    // reading state carried from one line of the voice to the next
    int octave = 4;
    int defaultLength = kTicksPerBeat;
    double velocity = 1.0;
    std::vector<NoteEvent> notes;
};

struct Pattern {
    std::string name;
    int bars = 1;
    std::vector<Voice> voices;
};

struct SongItem {
    int pattern = 0;
    int transpose = 0;
};

struct SongLine {
    std::vector<SongItem> items;
    int repeat = 1;
    int bars = 0;
};

struct Score {
    std::string title;
    double tempo = 120.0;
    int meter = 4;
    double echoBeats = 0.75;
    double echoFeedback = 0.3;
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<SongLine> song;

    int barTicks() const { return meter * kTicksPerBeat; }
    int totalBars() const {
        int n = 0;
        for (const auto& l : song) n += l.bars * l.repeat;
        return n;
    }
};

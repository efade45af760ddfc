/*
 * Renders a Score offline into one pass that can loop. The song is first flattened into notes with
 * absolute ticks; each note is then synthesized as a mono buffer and added to a shared bus holding
 * the stereo mix and two effect sends. Echo and reverb run only after every note is in, because
 * they read the finished sends. Last, the tail is folded onto the start and the result is scaled
 * to the wanted peak, in that order, since folding can raise the peak. Seeds come from note
 * positions, not from a clock.
 */
#include "song_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drum_voice.h"
#include "reverb.h"
#include "synth/noise.h"

namespace {

// Room kept after the last bar for releases, echo and reverb. Sound that would ring longer is cut
// off at the end of the bus.
constexpr double kTailSeconds = 6.0;

// left and right are the output mix, echo and room the mono effect sends. All four have the same
// length, and mixInto relies on that when it checks only left.
struct Bus {
    std::vector<double> left, right, echo, room;
    explicit Bus(size_t n) : left(n, 0.0), right(n, 0.0), echo(n, 0.0), room(n, 0.0) {}
};

// Holds its own copy of the note, so shifting the tick and pitches leaves the score's pattern
// untouched for its next use.
struct Placed {
    int instrument;
    NoteEvent note;
};

// Equal temperament around note 69 = 440 Hz; twelve steps double the frequency, so 81 gives 880
// Hz.
double midiFreq(double pitch) { return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0); }

// Every note of the song with its absolute tick, transposition applied.
std::vector<Placed> placeNotes(const Score& s) {
    std::vector<Placed> out;
    int barStart = 0;
    for (const auto& line : s.song) {
        for (int r = 0; r < line.repeat; ++r) {
            for (const auto& item : line.items) {
                const Pattern& p = s.patterns[static_cast<size_t>(item.pattern)];
                for (int k = 0; k < line.bars / p.bars; ++k) {
                    // barStart counts bars, not ticks. With barStart 8, a 2-bar pattern on its
                    // second round (k = 1) and a meter of 4, the offset is (8 + 2) * 192 = 1920
                    // ticks.
                    int offset = (barStart + k * p.bars) * s.barTicks();
                    for (const auto& v : p.voices) {
                        bool drum =
                            s.instruments[static_cast<size_t>(v.instrument)].drum != DrumKind::None;
                        for (const auto& n : v.notes) {
                            // An empty pitch list means a rest for a tonal voice but a hit for a
                            // drum, so the test needs both conditions.
                            if (!drum && n.pitches.empty()) continue;  // a rest
                            Placed pl{v.instrument, n};
                            pl.note.tick += offset;
                            for (int& pitch : pl.note.pitches) pitch += item.transpose;
                            out.push_back(std::move(pl));
                        }
                    }
                }
            }
            barStart += line.bars;
        }
    }
    return out;
}

void mixInto(Bus& bus, const Instrument& ins, size_t first, const std::vector<double>& mono) {
    // Constant-power panning: -1 gives angle 0 and left only, 1 gives right only, and 0 gives
    // about 0.707 on both sides, so loudness holds across the field.
    double angle = (ins.pan + 1.0) * std::numbers::pi / 4.0;
    double gl = std::cos(angle) * ins.gain;
    double gr = std::sin(angle) * ins.gain;
    // The inner min keeps the unsigned subtraction from wrapping when a note starts past the end
    // of the bus; n is then 0.
    size_t n = std::min(mono.size(), bus.left.size() - std::min(first, bus.left.size()));
    for (size_t i = 0; i < n; ++i) {
        double s = mono[i];
        bus.left[first + i] += s * gl;
        bus.right[first + i] += s * gr;
        // The sends take the gain but not the pan, so both effects get the same mono signal
        // wherever the instrument sits.
        bus.echo[first + i] += s * ins.gain * ins.echo;
        bus.room[first + i] += s * ins.gain * ins.reverb;
    }
}

// The release starts from the level reached at key-up, not from the sustain level, so a note let
// go during its attack doesn't jump. With attack 0.01 and held 0.005 that level is 0.5; halfway
// through the release the squared fall leaves 0.5 * 0.25 = 0.125.
double adsr(const Instrument& ins, double t, double held) {
    auto level = [&](double x) {
        if (x < ins.attack) return x / ins.attack;
        x -= ins.attack;
        if (x < ins.decay) return 1.0 - (1.0 - ins.sustain) * (x / ins.decay);
        return ins.sustain;
    };
    if (t < held) return level(t);
    double x = (t - held) / ins.release;
    if (x >= 1.0) return 0.0;
    return level(held) * (1.0 - x) * (1.0 - x);
}

std::vector<double> renderTone(const Instrument& ins, int pitch, double seconds, double velocity,
                               std::uint32_t seed) {
    double held = seconds * ins.gate;
    // The release comes on top of the held time, so a note may overlap the next one.
    auto count = static_cast<size_t>((held + ins.release) * kMusicRate);
    std::vector<double> out(count, 0.0);
    synth::Noise noise(seed);
    std::vector<synth::Oscillator> oscs;
    std::vector<double> detunes;
    for (int u = 0; u < ins.unison; ++u) {
        oscs.emplace_back(
            static_cast<double>(synth::mixSeed(seed, static_cast<std::uint32_t>(u)) % 1000) /
            1000.0);
        // One voice is handled apart because the spread formula would divide by zero. Three voices
        // with detune 20 get -10, 0 and +10 cents.
        double spread = ins.unison == 1 ? 0.0 : ins.detune * (u / (ins.unison - 1.0) - 0.5);
        detunes.push_back(std::pow(2.0, spread / 1200.0));
    }
    synth::SvfFilter filter;
    double base = midiFreq(pitch);
    // Voices that are out of step add up in power, so dividing by the square root keeps loudness
    // about even: 4 voices are scaled by 0.5.
    double norm = 1.0 / std::sqrt(static_cast<double>(ins.unison));
    double cut = ins.cutoff + ins.cutEnv;
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / kMusicRate;
        double f = base;
        if (ins.vibRate > 0 && t > ins.vibDelay) {
            // Vibrato fades in over 0.2 seconds after its delay, which avoids a sudden bend in
            // pitch.
            double depth = ins.vibDepth * std::min(1.0, (t - ins.vibDelay) / 0.2);
            f *= std::pow(2.0, depth / 12.0 * std::sin(2 * std::numbers::pi * ins.vibRate * t));
        }
        double s = 0.0;
        for (size_t u = 0; u < oscs.size(); ++u) {
            if (ins.wave == synth::Wave::Noise) {
                s += noise.next();
            } else if (ins.fmRatio > 0) {
                double index = ins.fmIndex * std::exp(-t / ins.fmDecay);
                s += oscs[u].nextFm(f * detunes[u], kMusicRate, ins.fmRatio, index);
            } else {
                s += oscs[u].next(ins.wave, f * detunes[u], kMusicRate, ins.duty);
            }
        }
        s *= norm;
        if (ins.filter != synth::FilterMode::Off) {
            // The cutoff is refreshed every 32 samples, about 0.7 ms, which spares an exp call per
            // sample. i = 0 qualifies, so the sweep is set from the first sample.
            if (i % 32 == 0) cut = ins.cutoff + ins.cutEnv * std::exp(-t / ins.cutDecay);
            s = filter.process(ins.filter, s, cut, ins.q, kMusicRate);
        }
        out[i] = s * adsr(ins, t, held) * velocity;
    }
    return out;
}

void renderNote(const Score& s, Bus& bus, const Placed& p, std::uint32_t seed) {
    const Instrument& ins = s.instruments[static_cast<size_t>(p.instrument)];
    double secondsPerTick = 60.0 / (s.tempo * kTicksPerBeat);
    // Rounds from the absolute tick rather than adding up rounded steps, so timing errors don't
    // build up. At tempo 120 a tick is 459.375 samples.
    auto sampleAt = [&](int tick) {
        return static_cast<size_t>(std::llround(tick * secondsPerTick * kMusicRate));
    };
    if (ins.drum != DrumKind::None) {
        mixInto(bus, ins, sampleAt(p.note.tick),
                renderDrum(ins, p.note.velocity, seed, kMusicRate));
        return;
    }
    const auto& pitches = p.note.pitches;
    // With arp 16 a step is 12 ticks, so a three-note chord of 40 ticks becomes slices of 12, 12,
    // 12 and 4 on pitches 0, 1, 2, 0. A single pitch is played whole by the loop below.
    if (ins.arp > 0 && pitches.size() > 1) {
        int step = kTicksPerWhole / ins.arp;
        for (int k = 0; k * step < p.note.length; ++k) {
            int len = std::min(step, p.note.length - k * step);
            int pitch = pitches[static_cast<size_t>(k) % pitches.size()];
            mixInto(bus, ins, sampleAt(p.note.tick + k * step),
                    renderTone(ins, pitch, len * secondsPerTick, p.note.velocity,
                               synth::mixSeed(seed, static_cast<std::uint32_t>(k))));
        }
        return;
    }
    for (size_t k = 0; k < pitches.size(); ++k) {
        mixInto(bus, ins, sampleAt(p.note.tick),
                renderTone(ins, pitches[k], p.note.length * secondsPerTick, p.note.velocity,
                           synth::mixSeed(seed, static_cast<std::uint32_t>(k))));
    }
}

void applyEcho(const Score& s, Bus& bus) {
    auto delay = static_cast<size_t>(std::llround(s.echoBeats * 60.0 / s.tempo * kMusicRate));
    // With no delay the loop would read the very samples it is about to write, so the mix is left
    // dry.
    if (delay == 0) return;
    std::vector<double> wl(bus.left.size(), 0.0), wr(bus.left.size(), 0.0);
    double lowL = 0.0, lowR = 0.0;
    for (size_t i = delay; i < bus.left.size(); ++i) {
        // ping-pong: the dry send enters on the left, each repeat crosses sides, a little darker
        lowL += 0.5 * (wr[i - delay] - lowL);
        // The filter states move halfway towards the delayed sample of the opposite side, a
        // one-pole low-pass, so highs fade faster than lows with each repeat.
        lowR += 0.5 * (wl[i - delay] - lowR);
        wl[i] = bus.echo[i - delay] + s.echoFeedback * lowL;
        wr[i] = s.echoFeedback * lowR;
    }
    for (size_t i = 0; i < bus.left.size(); ++i) {
        bus.left[i] += 0.6 * wl[i] + 0.2 * wr[i];
        bus.right[i] += 0.2 * wl[i] + 0.6 * wr[i];
    }
}

// One Reverb runs through the whole song in order, because its delay lines carry over from sample
// to sample. It reads only the room send, so the echoes don't pass through it.
void applyReverb(Bus& bus) {
    Reverb room(kMusicRate);
    for (size_t i = 0; i < bus.left.size(); ++i) {
        double l = 0.0, r = 0.0;
        room.process(bus.room[i], l, r);
        bus.left[i] += l;
        bus.right[i] += r;
    }
}

}  // namespace

RenderedSong renderSong(const Score& score, double peak) {
    double seconds = score.totalBars() * score.barTicks() * 60.0 / (score.tempo * kTicksPerBeat);
    RenderedSong out;
    out.frames = static_cast<size_t>(std::llround(seconds * kMusicRate));
    auto tail = static_cast<size_t>(kTailSeconds * kMusicRate);
    Bus bus(out.frames + tail);
    auto notes = placeNotes(score);
    for (size_t i = 0; i < notes.size(); ++i) {
        renderNote(score, bus, notes[i], synth::mixSeed(0x5EEDu, static_cast<std::uint32_t>(i)));
    }
    applyEcho(score, bus);
    applyReverb(bus);
    // what rings past the end belongs to the start of the next pass
    for (size_t i = 0; i < tail; ++i) {
        // The modulo lets a song shorter than the tail wrap several times: a 2-second song gets
        // its 6-second tail laid over it in three rounds. The score must last at least one frame.
        size_t to = i % out.frames;
        bus.left[to] += bus.left[out.frames + i];
        bus.right[to] += bus.right[out.frames + i];
    }
    double top = 0.0;
    for (size_t i = 0; i < out.frames; ++i) {
        top = std::max({top, std::fabs(bus.left[i]), std::fabs(bus.right[i])});
    }
    // One factor for both channels keeps the stereo balance. A silent song stays at zero instead
    // of dividing by zero.
    double scale = top > 0 ? peak / top : 0.0;
    out.stereo.resize(out.frames * 2);
    for (size_t i = 0; i < out.frames; ++i) {
        out.stereo[2 * i] = static_cast<float>(bus.left[i] * scale);
        out.stereo[2 * i + 1] = static_cast<float>(bus.right[i] * scale);
    }
    return out;
}

/*
 * Reads a piece line by line in one pass and builds a Score, moving between three states: top
 * level, inside a pattern and inside the song block. Names turn into vector indices as soon as
 * they are read, so an instrument must stand above the patterns that use it, and a pattern above
 * the song lines that play it. The text after a voice's colon goes to MmlReader, which works on
 * that voice's own carried state. The helpers throw bare messages; parseScore catches them and
 * puts the file name and line number in front.
 */
#include "score_parser.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "mml_reader.h"
#include "synth/param_list.h"

namespace {

// The table has no entry for DrumKind::None, so a drum line that parses always ends with a real
// kind. The parser and the renderer both compare against None to tell drums from tonal
// instruments.
DrumKind drumKindOf(const std::string& name) {
    static const struct {
        const char* name;
        DrumKind kind;
    } kKinds[] = {{"kick", DrumKind::Kick},       {"snare", DrumKind::Snare},
                  {"clap", DrumKind::Clap},       {"hat", DrumKind::Hat},
                  {"openhat", DrumKind::OpenHat}, {"crash", DrumKind::Crash},
                  {"tom", DrumKind::Tom},         {"shaker", DrumKind::Shaker}};
    for (const auto& k : kKinds) {
        if (name == k.name) return k.kind;
    }
    throw std::runtime_error("unknown drum kind: " + name);
}

// Must run after the last read from the list, since a key counts as unknown until something has
// asked for it. A read added below this call would have its key rejected here first.
void checkUnused(const synth::ParamList& p) {
    for (const auto& key : p.unusedKeys()) throw std::runtime_error("unknown key: " + key);
}

// words[0] is the line's keyword, words[1] the name, and the key=value words start at index 2. A
// drum returns early, so its tonal fields keep the defaults of the struct.
Instrument parseInstrument(const std::vector<std::string>& words, bool drum) {
    if (words.size() < 2) throw std::runtime_error("instrument needs a name");
    Instrument ins;
    ins.name = words[1];
    synth::ParamList p = synth::ParamList::fromWords(words, 2);
    if (!p.positional().empty()) throw std::runtime_error("stray word: " + p.positional()[0]);
    ins.gain = p.number("gain", drum ? 0.5 : 0.3);
    ins.pan = p.number("pan", 0.0);
    ins.echo = p.number("echo", 0.0);
    ins.reverb = p.number("reverb", 0.0);
    if (drum) {
        ins.drum = drumKindOf(p.text("kind", ""));
        ins.tune = p.number("tune", 1.0);
        ins.decayScale = p.number("decay", 1.0);
        // At this point only the shared keys and the three drum keys have been read, so a tonal
        // key such as wave or gate on a drum line is an error.
        checkUnused(p);
        if (ins.tune < 0.25 || ins.tune > 4 || ins.decayScale < 0.1 || ins.decayScale > 4) {
            throw std::runtime_error("drum tune 0.25..4 and decay 0.1..4");
        }
        return ins;
    }
    if (!synth::parseWave(p.text("wave", "square").c_str(), ins.wave)) {
        throw std::runtime_error("unknown wave");
    }
    ins.duty = p.number("duty", 0.5);
    // The cast drops the fraction before the range check below: 2.9 becomes 2, and 0.9 becomes 0
    // and is refused.
    ins.unison = static_cast<int>(p.number("unison", 1));
    ins.detune = p.number("detune", 0.0);
    ins.attack = p.number("a", 0.005);
    ins.decay = p.number("d", 0.1);
    ins.sustain = p.number("s", 0.7);
    ins.release = p.number("r", 0.1);
    ins.gate = p.number("gate", 1.0);
    // The key chooses the filter and its value is the cutoff in one. An instrument has a single
    // filter, looked for in the order lp, hp, bp; without any of them the mode stays Off.
    if (p.has("lp")) {
        ins.filter = synth::FilterMode::LowPass;
        ins.cutoff = p.number("lp", 8000);
    } else if (p.has("hp")) {
        ins.filter = synth::FilterMode::HighPass;
        ins.cutoff = p.number("hp", 200);
    } else if (p.has("bp")) {
        ins.filter = synth::FilterMode::BandPass;
        ins.cutoff = p.number("bp", 1000);
    }
    ins.cutEnv = p.number("env", 0.0);
    ins.cutDecay = p.number("envdecay", 0.2);
    ins.q = p.number("q", 0.707);
    auto vib = p.numbers("vib");
    if (!vib.empty()) {
        if (vib.size() != 2) throw std::runtime_error("vib=rate,semitones");
        ins.vibRate = vib[0];
        ins.vibDepth = vib[1];
    }
    ins.vibDelay = p.number("vibdelay", 0.0);
    auto fm = p.numbers("fm");
    if (!fm.empty()) {
        // Needs ins.wave, so the wave has to be parsed before this. The renderer's FM path passes
        // no waveform to the oscillator, which is why other waves are refused.
        if (fm.size() != 2 || ins.wave != synth::Wave::Sine) {
            throw std::runtime_error("fm=ratio,index on a sine instrument");
        }
        ins.fmRatio = fm[0];
        ins.fmIndex = fm[1];
    }
    ins.fmDecay = p.number("fmdecay", 0.5);
    ins.arp = static_cast<int>(p.number("arp", 0));
    checkUnused(p);
    if (ins.unison < 1 || ins.unison > 7) throw std::runtime_error("unison 1..7");
    // Zero means no arpeggio and must be let through before the modulo. 16 gives steps of 192 / 16
    // = 12 ticks; 5 would leave 2 ticks over and is refused.
    if (ins.arp < 0 || (ins.arp > 0 && kTicksPerWhole % ins.arp != 0)) {
        throw std::runtime_error("arp must divide a whole note");
    }
    // The release is a divisor in the renderer's envelope, so it can't be zero. An attack of zero
    // is fine, because the envelope then skips its attack branch.
    if (ins.attack < 0 || ins.decay <= 0 || ins.release <= 0 || ins.gate <= 0 || ins.gate > 1 ||
        ins.attack > 10 || ins.release > 10) {
        throw std::runtime_error("0 <= a <= 10, d > 0, 0 < r <= 10 and 0 < gate <= 1");
    }
    return ins;
}

// The index stays valid for the life of the Score, because instruments are only ever appended.
// Names are unique, so the first match is the only one.
int findInstrument(const Score& s, const std::string& name) {
    for (size_t i = 0; i < s.instruments.size(); ++i) {
        if (s.instruments[i].name == name) return static_cast<int>(i);
    }
    throw std::runtime_error("unknown instrument: " + name);
}

int findPattern(const Score& s, const std::string& name) {
    for (size_t i = 0; i < s.patterns.size(); ++i) {
        if (s.patterns[i].name == name) return static_cast<int>(i);
    }
    throw std::runtime_error("unknown pattern: " + name);
}

// '#' opens a comment at the start of a word only, so "{F#m}" stays a chord.
std::string stripComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        // A line that opens with '#' comes back empty, and parseScore skips it because it has no
        // words.
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
            return line.substr(0, i);
        }
    }
    return line;
}

// Each voice has to fill the pattern exactly. Two bars in a meter of 4 want 2 * 4 * 48 = 384
// ticks, reported as 8 beats. A pattern with no voices passes and plays as silence.
void closePattern(const Score& s, const Pattern& p) {
    int want = p.bars * s.barTicks();
    for (const auto& v : p.voices) {
        if (v.length != want) {
            throw std::runtime_error("pattern " + p.name + ", voice " + v.key + ": " +
                                     beatsText(v.length) + " beats written, " + beatsText(want) +
                                     " wanted");
        }
    }
}

// The patterns on one line sound together. The line lasts as long as its longest pattern, and xN
// repeats the whole line.
SongLine parseSongLine(const Score& s, const std::vector<std::string>& words) {
    SongLine line;
    for (const auto& w : words) {
        // The digit is required so that a pattern called "xylo" is still looked up as a pattern.
        // The count may stand anywhere on the line, and the last one wins.
        if (w.size() > 1 && w[0] == 'x' && std::isdigit(static_cast<unsigned char>(w[1]))) {
            line.repeat = static_cast<int>(synth::parseNumber(w.substr(1)));
            if (line.repeat < 1 || line.repeat > 1000) throw std::runtime_error("repeat 1..1000");
            continue;
        }
        SongItem item;
        // Splits at the first sign: "lead-12" is pattern "lead" moved by -12. Without a sign the
        // position is npos, and the whole word is the name. A pattern name holding '+' or '-' can
        // therefore not be reached from a song line.
        auto sign = w.find_first_of("+-");
        item.pattern = findPattern(s, w.substr(0, sign));
        if (sign != std::string::npos)
            item.transpose = static_cast<int>(synth::parseNumber(w.substr(sign)));
        line.bars = std::max(line.bars, s.patterns[static_cast<size_t>(item.pattern)].bars);
        line.items.push_back(item);
    }
    if (line.items.empty()) throw std::runtime_error("a song line needs a pattern");
    // Needs a second loop, since the longest pattern is known only after all items are read.
    // Shorter ones are looped to fill the line: with 4 bars, patterns of 1, 2 and 4 fit, while 3
    // does not.
    for (const auto& item : line.items) {
        const Pattern& p = s.patterns[static_cast<size_t>(item.pattern)];
        if (line.bars % p.bars != 0) {
            throw std::runtime_error("pattern " + p.name + " does not divide the line's bars");
        }
    }
    return line;
}

}  // namespace

Score parseScore(std::istream& in, const std::string& fileName) {
    Score s;
    // While this is Pattern, the open pattern is s.patterns.back().
    enum class Where { Top, Pattern, Song } where = Where::Top;
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        try {
            // Tested on the raw line, before comments are stripped, so a title may contain " #".
            // The word must begin in the first column.
            if (where == Where::Top && raw.rfind("title ", 0) == 0) {
                s.title = raw.substr(6);
                continue;
            }
            std::string line = stripComment(raw);
            auto words = synth::splitWords(line);
            if (words.empty()) continue;
            if (words[0] == "end") {
                if (where == Where::Pattern) closePattern(s, s.patterns.back());
                if (where == Where::Top) throw std::runtime_error("end without a block");
                where = Where::Top;
                continue;
            }
            if (where == Where::Pattern) {
                auto colon = line.find(':');
                if (colon == std::string::npos)
                    throw std::runtime_error("voice lines read NAME: notes");
                auto keyWords = synth::splitWords(line.substr(0, colon));
                if (keyWords.size() != 1) throw std::runtime_error("one voice name before ':'");
                const std::string& key = keyWords[0];
                Pattern& p = s.patterns.back();
                Voice* voice = nullptr;
                // A voice name seen before in this pattern continues the same Voice, so its
                // octave, default length, velocity and ticks written carry over from line to line.
                for (auto& v : p.voices) {
                    if (v.key == key) voice = &v;
                }
                if (voice == nullptr) {
                    p.voices.push_back(Voice{});
                    // This pointer holds only until the next push_back on p.voices, so it must not
                    // outlive the current line.
                    voice = &p.voices.back();
                    voice->key = key;
                    // The part before the first dot names the instrument: "lead.2" plays "lead".
                    // This lets several voices of one pattern share an instrument.
                    voice->instrument = findInstrument(s, key.substr(0, key.find('.')));
                }
                MmlReader reader(*voice, s.barTicks());
                std::string notes = line.substr(colon + 1);
                if (s.instruments[static_cast<size_t>(voice->instrument)].drum != DrumKind::None) {
                    reader.readSteps(notes);
                } else {
                    reader.readTonal(notes);
                }
                continue;
            }
            if (where == Where::Song) {
                s.song.push_back(parseSongLine(s, words));
                continue;
            }
            const std::string& w = words[0];
            // A wrong word count fails this test and falls through to the "unknown line" error at
            // the end of the chain.
            if (w == "tempo" && words.size() == 2) {
                s.tempo = synth::parseNumber(words[1]);
                if (s.tempo < 30 || s.tempo > 300) throw std::runtime_error("tempo 30..300");
            } else if (w == "meter" && words.size() == 2) {
                s.meter = static_cast<int>(synth::parseNumber(words[1]));
                if (s.meter < 2 || s.meter > 8) throw std::runtime_error("meter 2..8");
            } else if (w == "echo") {
                synth::ParamList p = synth::ParamList::fromWords(words, 1);
                s.echoBeats = p.number("beats", 0.75);
                s.echoFeedback = p.number("feedback", 0.3);
                checkUnused(p);
                // Feedback stays well below 1 so that each repeat is quieter than the one before
                // and the echo dies away.
                if (s.echoBeats <= 0 || s.echoFeedback < 0 || s.echoFeedback >= 0.9) {
                    throw std::runtime_error("echo beats > 0, feedback 0..0.9");
                }
            } else if (w == "instrument" || w == "drum") {
                Instrument ins = parseInstrument(words, w == "drum");
                for (const auto& other : s.instruments) {
                    if (other.name == ins.name) throw std::runtime_error("instrument given twice");
                }
                s.instruments.push_back(ins);
            } else if (w == "pattern") {
                if (words.size() < 2) throw std::runtime_error("pattern NAME bars=N");
                Pattern p;
                p.name = words[1];
                synth::ParamList params = synth::ParamList::fromWords(words, 2);
                p.bars = static_cast<int>(params.number("bars", 1));
                checkUnused(params);
                if (p.bars < 1 || p.bars > 64) throw std::runtime_error("bars 1..64");
                for (const auto& other : s.patterns) {
                    if (other.name == p.name) throw std::runtime_error("pattern given twice");
                }
                // Added only once the header has passed its checks; the voice lines that follow
                // write into this copy through back().
                s.patterns.push_back(p);
                where = Where::Pattern;
            } else if (w == "song" && words.size() == 1) {
                if (!s.song.empty()) throw std::runtime_error("one song block");
                where = Where::Song;
            } else {
                throw std::runtime_error("unknown line: " + w);
            }
        } catch (const std::runtime_error& e) {
            // The checks after the loop concern the file as a whole, so they carry the file name
            // but no line number.
            throw std::runtime_error(fileName + ":" + std::to_string(lineNo) + ": " + e.what());
        }
    }
    if (where != Where::Top) throw std::runtime_error(fileName + ": block not closed with end");
    if (s.song.empty()) throw std::runtime_error(fileName + ": no song");
    // a piece is rendered whole in memory: ten minutes is far past any track of ours
    double seconds = 0.0;
    // Converting the bars to double first keeps the product out of int arithmetic. Eight bars
    // played 4 times in a meter of 4 at tempo 120 take 8 * 4 * 4 * 60 / 120 = 64 seconds.
    for (const auto& l : s.song) seconds += double(l.bars) * l.repeat * s.meter * 60.0 / s.tempo;
    if (seconds > 600.0) throw std::runtime_error(fileName + ": longer than ten minutes");
    return s;
}

/*
 * Turns description text into effects, one line at a time. A "sound" line goes through parseHeader
 * and opens a new effect; a "tone" line goes through parseVoice and joins the effect opened last,
 * so the order of lines matters. Both helpers read their settings through a ParamList and finally
 * reject keys that nothing read. Their errors carry no position; parseEffects catches them and
 * adds the file name and line number.
 */
#include "effect_parser.h"

#include <stdexcept>

#include "synth/noise.h"
#include "synth/param_list.h"

namespace {

EffectVoice parseVoice(const std::vector<std::string>& words, const Effect& effect) {
    EffectVoice v;
    if (words.size() < 2) throw std::runtime_error("tone needs a wave");
    if (!synth::parseWave(words[1].c_str(), v.wave)) {
        throw std::runtime_error("unknown wave: " + words[1]);
    }
    synth::ParamList p = synth::ParamList::fromWords(words, 2);
    if (p.positional().size() > 1) throw std::runtime_error("stray word: " + p.positional()[1]);
    if (!p.positional().empty()) {
        const std::string& f = p.positional()[0];
        // "880>220" sweeps from 880 to 220. Without '>' the position is npos, so substr takes the
        // whole word and both ends get the same value.
        auto gt = f.find('>');
        v.freqFrom = synth::parseNumber(f.substr(0, gt));
        v.freqTo = gt == std::string::npos ? v.freqFrom : synth::parseNumber(f.substr(gt + 1));
    } else if (v.wave == synth::Wave::Noise) {
        // Replaces the 440 default: at rate 0 the renderer draws a new noise value for every
        // sample.
        v.freqFrom = v.freqTo = 0.0;
    }
    std::string sweep = p.text("sweep", "exp");
    if (sweep != "exp" && sweep != "lin") throw std::runtime_error("sweep is exp or lin");
    v.linearSweep = sweep == "lin";
    v.start = p.number("at", 0.0);
    auto env = p.numbers("env");
    if (!env.empty()) {
        if (env.size() != 3) throw std::runtime_error("env=attack,hold,release");
        v.attack = env[0];
        v.hold = env[1];
        v.release = env[2];
    }
    v.gain = p.number("gain", 1.0);
    v.duty = p.number("duty", 0.5);
    auto vib = p.numbers("vib");
    if (!vib.empty()) {
        if (vib.size() != 2) throw std::runtime_error("vib=rate,semitones");
        v.vibRate = vib[0];
        v.vibDepth = vib[1];
    }
    static const struct {
        const char* key;
        synth::FilterMode mode;
    } kFilters[] = {{"lp", synth::FilterMode::LowPass},
                    {"hp", synth::FilterMode::HighPass},
                    {"bp", synth::FilterMode::BandPass}};
    // All the filter keys are tried, so a line with both lp and hp is caught at the second match,
    // when the mode is no longer Off. A missing key leaves the cutoffs as they are.
    for (const auto& f : kFilters) {
        if (p.sweep(f.key, v.cutFrom, v.cutTo)) {
            if (v.filter != synth::FilterMode::Off) throw std::runtime_error("one filter per tone");
            v.filter = f.mode;
        }
    }
    v.q = p.number("q", 0.707);
    auto fm = p.numbers("fm");
    if (!fm.empty()) {
        // The renderer uses nextFm for these voices, which makes a sine whatever the wave says, so
        // other waves are refused.
        if (fm.size() != 2 || v.wave != synth::Wave::Sine) {
            throw std::runtime_error("fm=ratio,index on a sine tone");
        }
        v.fmRatio = fm[0];
        v.fmIndex = fm[1];
    }
    auto rep = p.numbers("rep");
    if (!rep.empty()) {
        if (rep.size() != 2 || rep[0] < 1) throw std::runtime_error("rep=count,interval");
        // The cast drops any fraction: 2.7 gives 2 repeats.
        v.repeats = static_cast<int>(rep[0]);
        v.interval = rep[1];
    }
    v.steps = p.numbers("steps");
    v.repeatGain = p.number("fade", 1.0);
    // This voice is not in the list yet, so size() + 1 is its 1-based place. The seed thus follows
    // from the sound number and the tone's position, and moving a tone within its sound changes
    // its noise.
    v.seed = synth::mixSeed(static_cast<std::uint32_t>(effect.number),
                            static_cast<std::uint32_t>(effect.voices.size() + 1));
    // Must come after every read above, because reading a key is what marks it as used; a key
    // first read below this line would be rejected as unknown.
    for (const auto& key : p.unusedKeys()) throw std::runtime_error("unknown key: " + key);
    // The envelope divides by release, and the sweep by the total length, so release must be above
    // 0. A zero attack is fine, as the envelope then skips that branch.
    if (v.attack < 0 || v.hold < 0 || v.release <= 0 || v.start < 0 || v.interval < 0) {
        throw std::runtime_error("times must not be negative and release above 0");
    }
    return v;
}

Effect parseHeader(const std::vector<std::string>& words) {
    if (words.size() < 3) throw std::runtime_error("sound N name");
    Effect e;
    e.number = static_cast<int>(synth::parseNumber(words[1]));
    e.name = words[2];
    synth::ParamList p = synth::ParamList::fromWords(words, 3);
    if (!p.positional().empty()) throw std::runtime_error("stray word: " + p.positional()[0]);
    e.level = p.number("level", 0.5);
    auto echo = p.numbers("echo");
    if (!echo.empty()) {
        if (echo.size() != 3) throw std::runtime_error("echo=time,feedback,mix");
        e.echoTime = echo[0];
        e.echoFeedback = echo[1];
        e.echoMix = echo[2];
        // With feedback below 1 each echo is weaker than the one before. The test sits inside the
        // branch because an echoTime of 0 is the normal value without an echo.
        if (e.echoTime <= 0 || e.echoFeedback < 0 || e.echoFeedback >= 1) {
            throw std::runtime_error("echo needs time > 0 and feedback below 1");
        }
    }
    if (e.level <= 0 || e.level >= 1) throw std::runtime_error("level lies between 0 and 1");
    for (const auto& key : p.unusedKeys()) throw std::runtime_error("unknown key: " + key);
    return e;
}

}  // namespace

std::vector<Effect> parseEffects(std::istream& in, const std::string& fileName) {
    std::vector<Effect> out;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        try {
            auto words = synth::splitWords(line);
            if (words.empty()) continue;
            if (words[0] == "sound") {
                out.push_back(parseHeader(words));
            } else if (words[0] == "tone") {
                if (out.empty()) throw std::runtime_error("tone before the first sound");
                out.back().voices.push_back(parseVoice(words, out.back()));
            } else {
                throw std::runtime_error("unknown word: " + words[0]);
            }
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(fileName + ":" + std::to_string(lineNo) + ": " + e.what());
        }
    }
    // Whether a sound has tones is known only once the next one starts or the file ends, so this
    // check names the sound instead of a line.
    for (const auto& e : out) {
        if (e.voices.empty()) {
            throw std::runtime_error(fileName + ": sound " + std::to_string(e.number) +
                                     " has no tone");
        }
    }
    return out;
}

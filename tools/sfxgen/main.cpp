// velko_sfxgen DESCRIPTIONS OUTDIR [--expect N]: renders every effect to OUTDIR/NN.wav.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "effect_parser.h"
#include "effect_renderer.h"
#include "synth/wav_file.h"

// Exits with 2 for a wrong command line and 1 for any error after that. All effects are checked
// before the first is rendered, so a faulty description writes no file; if a write fails midway,
// the files already written stay.
int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--expect")) {
        std::fprintf(stderr, "usage: velko_sfxgen DESCRIPTIONS OUTDIR [--expect N]\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        auto effects = parseEffects(in, argv[1]);
        std::set<int> seen;
        for (const auto& e : effects) {
            for (const auto& v : e.voices) {
                // effects are short; a slip of the pen must not render minutes of sound
                if (v.end() > 10.0) {
                    throw std::runtime_error("sound " + std::to_string(e.number) +
                                             " runs past ten seconds");
                }
            }
            // insert() comes last in the chain, so only numbers within range enter the set; its
            // second value is false when the number was already there.
            if (e.number < 1 || e.number > 99 || !seen.insert(e.number).second) {
                throw std::runtime_error("sound number out of 1..99 or given twice: " +
                                         std::to_string(e.number));
            }
        }
        if (argc == 5) {
            int expect = std::atoi(argv[4]);
            // The numbers are distinct and start at 1 or above, so N of them with N as the largest
            // must be exactly 1..N. Sounds 1, 2 and 4 with --expect 3 match in count but fail on
            // the largest.
            if (static_cast<int>(seen.size()) != expect || *seen.rbegin() != expect) {
                throw std::runtime_error("the sounds must be exactly 1.." + std::to_string(expect));
            }
        }
        for (const auto& e : effects) {
            char name[16];
            // The range check above keeps the number to two digits; sound 7 becomes "/07.wav".
            std::snprintf(name, sizeof name, "/%02d.wav", e.number);
            std::string path = std::string(argv[2]) + name;
            if (!synth::writeWav(path, renderEffect(e), 1, kEffectRate)) {
                throw std::runtime_error("cannot write " + path);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velko_sfxgen: %s\n", e.what());
        return 1;
    }
    return 0;
}

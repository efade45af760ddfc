/*
 * Makes a stereo reverb tail from a mono input, one sample per call. Four parallel combs per side
 * build the echoes and two allpasses in series thicken them. The delay lines carry the sound
 * between calls, so samples must come in order.
 */
#include "reverb.h"

Reverb::Reverb(int sampleRate) {
    static const int kComb[4] = {1116, 1188, 1277, 1356};
    static const int kAllpass[2] = {556, 441};
    double k = sampleRate / 44100.0;
    for (int i = 0; i < 4; ++i) {
        // Lengths are given for 44100 Hz and scaled to the real rate: 1116 becomes 1214 at 48000
        // Hz. The right side gets 23 more, so the two sides differ.
        combs[static_cast<std::size_t>(i)].line.assign(static_cast<std::size_t>(kComb[i] * k), 0.0);
        combs[static_cast<std::size_t>(i + 4)].line.assign(
            static_cast<std::size_t>((kComb[i] + 23) * k), 0.0);
    }
    for (int i = 0; i < 2; ++i) {
        allpasses[static_cast<std::size_t>(i)].line.assign(
            static_cast<std::size_t>(kAllpass[i] * k), 0.0);
        allpasses[static_cast<std::size_t>(i + 2)].line.assign(
            static_cast<std::size_t>((kAllpass[i] + 23) * k), 0.0);
    }
}

void Reverb::process(double in, double& left, double& right) {
    const double feedback = 0.82;
    const double damp = 0.35;
    double out[2] = {0.0, 0.0};
    for (std::size_t c = 0; c < combs.size(); ++c) {
        Comb& comb = combs[c];
        double y = comb.line[comb.at];
        // A simple low-pass in the feedback path, so high tones die away sooner.
        comb.store = y * (1.0 - damp) + comb.store * damp;
        comb.line[comb.at] = in + comb.store * feedback;
        if (++comb.at == comb.line.size()) comb.at = 0;
        // Combs 0 to 3 feed the left side, 4 to 7 the right.
        out[c / 4] += y;
    }
    for (std::size_t a = 0; a < allpasses.size(); ++a) {
        Allpass& ap = allpasses[a];
        // A reference, so the second allpass of a side works on the output of the first.
        double& x = out[a / 2];
        double buffered = ap.line[ap.at];
        ap.line[ap.at] = x + buffered * 0.5;
        x = buffered - x;
        if (++ap.at == ap.line.size()) ap.at = 0;
    }
    left = out[0] * 0.25;
    right = out[1] * 0.25;
}

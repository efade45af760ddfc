// A small stereo room (parallel combs into allpasses) for the reverb send.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

class Reverb {
public:
    explicit Reverb(int sampleRate);
    // Mono in, stereo out.
    void process(double in, double& left, double& right);

private:
    struct Comb {
        std::vector<double> line;
        std::size_t at = 0;
        double store = 0.0;
    };
    struct Allpass {
        std::vector<double> line;
        std::size_t at = 0;
    };
    std::array<Comb, 8> combs;  // 0..3 left, 4..7 right
    std::array<Allpass, 4> allpasses;
};

// Plays a score into interleaved stereo samples that loop without a seam.
#pragma once

#include <vector>

#include "score.h"

constexpr int kMusicRate = 44100;

struct RenderedSong {
    std::vector<float> stereo;  // interleaved left, right; exactly one pass of the song
    size_t frames = 0;
};

// The tails that ring past the end (releases, echo, room) are laid over the start, so the
// file played in a loop sounds as if the song never stopped. Levelled to a peak of `peak`.
RenderedSong renderSong(const Score& score, double peak);

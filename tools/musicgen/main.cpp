// velko_musicgen SCORE OUT.ogg OUT.png SERIAL: renders one piece, encodes it, draws its picture.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ogg_writer.h"
#include "score_parser.h"
#include "song_renderer.h"
#include "track_picture.h"

namespace {

constexpr double kPeak = 0.7;  // headroom for what the lossy encoder adds to the peaks
constexpr float kQuality = 0.4f;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: velko_musicgen SCORE OUT.ogg OUT.png SERIAL\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        Score score = parseScore(in, argv[1]);
        RenderedSong song = renderSong(score, kPeak);
        int serial = std::atoi(argv[4]);
        if (!writeOgg(argv[2], song.stereo, kMusicRate, kQuality, serial, score.title)) {
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
        }
        if (!writeTrackPicture(argv[3], song.stereo, kMusicRate)) {
            throw std::runtime_error(std::string("cannot write ") + argv[3]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velko_musicgen: %s\n", e.what());
        return 1;
    }
    return 0;
}

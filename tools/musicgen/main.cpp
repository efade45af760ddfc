// velko_musicgen SCORE OUT.ogg OUT.png: renders one piece, encodes it, draws its picture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ogg_writer.h"
#include "score_parser.h"
#include "song_renderer.h"
#include "track_picture.h"

namespace {

constexpr double kPeak = 0.7;  // headroom for what the lossy encoder adds to the peaks
constexpr float kQuality = 0.4f;

// The Ogg stream serial comes from the score's text: fixed for a piece, different between pieces.
int serialOf(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return static_cast<int>(h & 0x7FFFFFFF);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: velko_musicgen SCORE OUT.ogg OUT.png\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream source(text);
        Score score = parseScore(source, argv[1]);
        RenderedSong song = renderSong(score, kPeak);
        int serial = serialOf(text);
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

// Every track of the pack decodes and plays as music, lasts a minute, stays under the export
// buffer, is audible without clipping, and joins its end to its start without a seam.
#include <gtest/gtest.h>

#include <algorithm>

#include "sound_data_files.h"

namespace {

using namespace sound_test;

constexpr size_t kExportBuffer = 15728640;  // the sound room's export buffer
constexpr double kRmsFloor = 0.03;
constexpr double kFullScale = 32767.0 / 32768.0;

double rmsOf(const std::vector<float>& s, size_t from, size_t count) {
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / count);
}

// The 99.9th percentile of a measure over the whole track, with a floor for quiet tracks.
float typicalOf(std::vector<float> values) {
    size_t k = values.size() * 999 / 1000;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
    return std::max(values[k], 0.001f);
}

// A cut at the loop point shows as a step (first difference) or a click (second difference)
// above what the track does anywhere else.
void expectSeamless(const std::vector<float>& s) {
    const size_t n = s.size();
    auto at = [&](long i) {
        return s[static_cast<size_t>((i + static_cast<long>(n)) % static_cast<long>(n))];
    };
    auto step = [&](long i) { return std::fabs(at(i) - at(i - 1)); };
    auto curve = [&](long i) { return std::fabs(at(i - 1) - 2.0f * at(i) + at(i + 1)); };
    std::vector<float> steps, curves;
    for (long i = 1; i + 1 < static_cast<long>(n); ++i) {
        steps.push_back(step(i));
        curves.push_back(curve(i));
    }
    EXPECT_LE(step(0), typicalOf(steps));
    EXPECT_LE(curve(0), typicalOf(curves));
    EXPECT_LE(curve(-1), typicalOf(curves));
}

TEST(MusicTracks, AllTwelveDecodeLastAMinuteAndFitTheExportBuffer) {
    MixerSession mixer;
    ASSERT_TRUE(mixer.ready()) << Mix_GetError();
    PackReader pack;
    for (int t = 0; t < 12; ++t) {
        SCOPED_TRACE(trackName(t));
        auto bytes = pack.read(trackName(t), "music");
        ASSERT_FALSE(bytes.empty());
        EXPECT_LT(bytes.size(), kExportBuffer);

        Mix_Music* music =
            Mix_LoadMUS_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        ASSERT_NE(music, nullptr) << Mix_GetError();
        EXPECT_EQ(Mix_GetMusicType(music), MUS_OGG);
        EXPECT_GE(Mix_MusicDuration(music), 60.0);
        Mix_FreeMusic(music);

        Decoded d;
        ASSERT_TRUE(decode(bytes, mixer.frequency(), d)) << Mix_GetError();
        EXPECT_GE(d.seconds, 60.0);
        EXPECT_GT(d.rms, kRmsFloor);
        EXPECT_LT(d.peak, kFullScale);
    }
}

TEST(MusicTracks, LoopPointHasNoGapAndNoStep) {
    MixerSession mixer;
    ASSERT_TRUE(mixer.ready()) << Mix_GetError();
    PackReader pack;
    for (int t = 0; t < 12; ++t) {
        SCOPED_TRACE(trackName(t));
        Decoded d;
        ASSERT_TRUE(decode(pack.read(trackName(t), "music"), mixer.frequency(), d));
        size_t edge = static_cast<size_t>(mixer.frequency()) / 5;  // 200 ms each side
        ASSERT_GT(d.left.size(), 2 * edge);
        // no fade-out at the end and no silent lead-in at the start
        EXPECT_GT(rmsOf(d.left, 0, edge), 0.01);
        EXPECT_GT(rmsOf(d.left, d.left.size() - edge, edge), 0.01);
        expectSeamless(d.left);
        expectSeamless(d.right);
    }
}

TEST(MusicTracks, EveryTrackHasItsPicture) {
    for (int t = 0; t < 12; ++t) {
        SCOPED_TRACE(trackName(t, "png"));
        auto png = readFile(std::filesystem::path(VELKO_BUILD_DIR) / "data" / "music" /
                            trackName(t, "png"));
        ASSERT_GT(png.size(), 24u);
        const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        EXPECT_TRUE(std::equal(kSignature, kSignature + 8, png.begin()));
        auto be32 = [&](size_t at) {
            return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        };
        EXPECT_EQ(be32(16), 1024);      // IHDR width
        EXPECT_EQ(be32(20), 352);       // waveform band and spectrogram
        EXPECT_GT(png.size(), 20000u);  // a picture of something, not a flat field
    }
}

}  // namespace

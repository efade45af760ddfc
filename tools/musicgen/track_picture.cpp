/*
 * Draws a track into an RGB buffer, one column at a time, then saves it as a PNG. The channels are
 * averaged to mono, and each column covers an equal share of the track: its lowest and highest
 * samples give the waveform bar, and an FFT around its middle gives the spectrum beneath. The file
 * is opened only after the picture is complete.
 */
#include "track_picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

namespace {

constexpr int kWidth = 1024;
constexpr int kWaveHeight = 96;
constexpr int kSpectrumHeight = 256;
constexpr int kHeight = kWaveHeight + kSpectrumHeight;
// Must be a power of two, because fft reorders by reversed bits and doubles its block length each
// round.
constexpr size_t kFft = 2048;

// Works in place and doesn't scale its output, so the caller divides the magnitudes.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Puts the elements in bit-reversed order: for 8 values, index 1 (001) swaps with 4 (100). The
    // i < j test swaps each pair once, not back again.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        double ang = -2.0 * std::numbers::pi / static_cast<double>(len);
        std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                auto u = a[i + k];
                auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Dark blue through violet and orange to pale yellow.
void heat(double x, unsigned char* px) {
    x = std::clamp(x, 0.0, 1.0);
    px[0] = static_cast<unsigned char>(255.0 * std::min(1.0, x * 1.6));
    px[1] = static_cast<unsigned char>(255.0 * std::clamp((x - 0.45) * 1.8, 0.0, 1.0));
    px[2] = static_cast<unsigned char>(
        255.0 * std::clamp(0.25 + x * 1.2 - std::max(0.0, x - 0.5) * 2.2, 0.0, 1.0));
}

}  // namespace

bool writeTrackPicture(const std::string& path, const std::vector<float>& stereo, int sampleRate) {
    const size_t frames = stereo.size() / 2;
    std::vector<double> mono(frames);
    for (size_t i = 0; i < frames; ++i) mono[i] = 0.5 * (stereo[2 * i] + stereo[2 * i + 1]);
    std::vector<unsigned char> rgb(static_cast<size_t>(kWidth * kHeight * 3), 0);
    auto pixel = [&](int x, int y) { return &rgb[static_cast<size_t>((y * kWidth + x) * 3)]; };

    for (int x = 0; x < kWidth; ++x) {
        size_t a = frames * static_cast<size_t>(x) / kWidth;
        // A track with fewer frames than columns still gets one sample per column, so neighbouring
        // columns repeat it.
        size_t b = std::max(a + 1, frames * static_cast<size_t>(x + 1) / kWidth);
        double lo = 0.0, hi = 0.0;
        for (size_t i = a; i < b && i < frames; ++i) {
            lo = std::min(lo, mono[i]);
            hi = std::max(hi, mono[i]);
        }
        int mid = kWaveHeight / 2;
        // y grows downwards and mid is 48, so a sample of 1.0 reaches row 2 and -1.0 row 94. lo
        // and hi start at 0, so the bar always touches the centre line.
        int top = mid - static_cast<int>(hi * (mid - 2));
        int bottom = mid - static_cast<int>(lo * (mid - 2));
        for (int y = 0; y < kWaveHeight; ++y) {
            unsigned char* px = pixel(x, y);
            bool on = y >= top && y <= bottom;
            px[0] = on ? 120 : 16;
            px[1] = on ? 220 : 20;
            px[2] = on ? 160 : 28;
        }

        // log-frequency spectrum of a Hann window around this column
        std::vector<std::complex<double>> win(kFft);
        size_t centre = (a + b) / 2;
        for (size_t i = 0; i < kFft; ++i) {
            size_t at = centre + i;
            // Adding i before taking off half the window keeps the unsigned index from wrapping.
            // Positions before the track use sample 0, those past its end read as silence.
            at = at >= kFft / 2 ? at - kFft / 2 : 0;
            double s = at < frames ? mono[at] : 0.0;
            double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (kFft - 1));
            win[i] = s * w;
        }
        fft(win);
        for (int y = 0; y < kSpectrumHeight; ++y) {
            // The top row is 16000 Hz and the bottom row 30 Hz, in equal ratios; the middle lies
            // near 693 Hz.
            double share = 1.0 - static_cast<double>(y) / (kSpectrumHeight - 1);
            double freq = 30.0 * std::pow(16000.0 / 30.0, share);
            auto bin = static_cast<size_t>(freq * kFft / sampleRate);
            bin = std::min(bin, kFft / 2 - 1);
            // A Hann window halves the amplitude and a real sine splits between two mirrored bins,
            // so a full-scale sine peaks near kFft / 4 and comes out at about 0 dB.
            double mag = std::abs(win[bin]) / (kFft / 4.0);
            // The small offset keeps the logarithm finite: silence gives -180 dB, which heat
            // clamps to its darkest colour.
            double db = 20.0 * std::log10(mag + 1e-9);
            heat((db + 100.0) / 95.0, pixel(x, kWaveHeight + y));
        }
    }

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so one branch frees everything for
    // both failed setup and failed writing.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) png_write_row(png, pixel(0, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a write error may only show up here.
    return std::fclose(f) == 0;
}

/*
 * Builds the complete file in a byte vector, then writes it with one call. The helpers append
 * numbers low byte first, and writeWav pushes the header fields in file order, so no offsets are
 * kept.
 */
#include "synth/wav_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace synth {

namespace {

void put16(std::vector<unsigned char>& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void putTag(std::vector<unsigned char>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(tag[i]));
}

}  // namespace

bool writeWav(const std::string& path, const std::vector<float>& samples, int channels,
              int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<unsigned char> b;
    b.reserve(44 + dataBytes);
    putTag(b, "RIFF");
    // This size counts what follows it: the 44 header bytes less the first 8, plus the samples.
    put32(b, 36 + dataBytes);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, static_cast<unsigned>(channels));
    put32(b, static_cast<std::uint32_t>(sampleRate));
    put32(b, static_cast<std::uint32_t>(sampleRate * channels * 2));
    put16(b, static_cast<unsigned>(channels * 2));
    put16(b, 16);
    putTag(b, "data");
    put32(b, dataBytes);
    for (float s : samples) {
        float c = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
        // 1.0 gives 32767 and -1.0 gives -32767; 0.5 gives 16383.5, which rounds to 16384.
        auto v = static_cast<std::int16_t>(std::lround(c * 32767.0f));
        put16(b, static_cast<std::uint16_t>(v));
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose stands first so the file is closed even after a short write, and a failed final flush
    // also counts.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace synth

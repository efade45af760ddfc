// What the sound tests share: reading a built sound or track (from stg00.dat once it exists,
// else from its build folder), decoding it through SDL2_mixer, and measuring the samples.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <physfs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sound_test {

inline std::filesystem::path dataDir() {
    const char* env = std::getenv("VELKO_DATA_DIR");
    return env != nullptr ? std::filesystem::path(env)
                          : std::filesystem::path(VELKO_BUILD_DIR) / "data";
}

// The source tree's data folder, beside the tests folder.
inline std::filesystem::path sourceDataDir() {
    return (std::filesystem::path(VELKO_TEST_DATA_DIR) / ".." / ".." / "data").lexically_normal();
}

inline std::vector<unsigned char> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
}

inline std::string soundName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.wav", n);
    return name;
}

inline std::string trackName(int t, const char* ext = "ogg") {
    char name[24];
    std::snprintf(name, sizeof name, "bgm%02d.%s", t, ext);
    return name;
}

// Reads `name` from the archive when it exists, else from the producer's build folder.
class PackReader {
public:
    PackReader() {
        archive = dataDir() / "stg00.dat";
        if (!std::filesystem::exists(archive)) return;
        if (PHYSFS_isInit() == 0) PHYSFS_init(nullptr);
        mounted = PHYSFS_mount(archive.c_str(), nullptr, 1) != 0;
    }
    ~PackReader() {
        if (mounted) PHYSFS_unmount(archive.c_str());
    }
    PackReader(const PackReader&) = delete;
    PackReader& operator=(const PackReader&) = delete;

    bool fromArchive() const { return mounted; }

    std::vector<unsigned char> read(const std::string& name, const char* folder) const {
        if (!mounted) return readFile(dataDir() / folder / name);
        std::vector<unsigned char> bytes;
        PHYSFS_File* f = PHYSFS_openRead(name.c_str());
        if (f == nullptr) return bytes;
        PHYSFS_sint64 n = PHYSFS_fileLength(f);
        if (n > 0) {
            bytes.resize(static_cast<size_t>(n));
            if (PHYSFS_readBytes(f, bytes.data(), static_cast<PHYSFS_uint64>(n)) != n)
                bytes.clear();
        }
        PHYSFS_close(f);
        return bytes;
    }

private:
    std::filesystem::path archive;
    bool mounted = false;
};

// SDL's audio on the dummy driver with the mixer open at 44.1 kHz, 16-bit stereo.
class MixerSession {
public:
    MixerSession() {
        // headless runs have no sound card; the test environment asks for the dummy driver
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ok = SDL_Init(SDL_INIT_AUDIO) == 0;
        Mix_Init(MIX_INIT_OGG);
        ok = ok && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
        int channels = 0;
        Uint16 format = 0;
        ok = ok && Mix_QuerySpec(&rate, &format, &channels) != 0 && format == AUDIO_S16SYS &&
             channels == 2;
    }
    ~MixerSession() {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    MixerSession(const MixerSession&) = delete;
    MixerSession& operator=(const MixerSession&) = delete;

    bool ready() const { return ok; }
    int frequency() const { return rate; }

private:
    bool ok = false;
    int rate = 0;
};

// Samples of a decoded chunk (16-bit stereo), as shares of full scale.
struct Decoded {
    std::vector<float> left, right;
    double seconds = 0.0;
    double rms = 0.0;
    double peak = 0.0;
};

inline Decoded measure(const Mix_Chunk& chunk, int rate) {
    Decoded d;
    size_t frames = chunk.alen / 4;
    const auto* s = reinterpret_cast<const Sint16*>(chunk.abuf);
    double sum = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        float l = s[2 * i] / 32768.0f;
        float r = s[2 * i + 1] / 32768.0f;
        d.left.push_back(l);
        d.right.push_back(r);
        sum += double(l) * l + double(r) * r;
        d.peak = std::max({d.peak, std::fabs(double(l)), std::fabs(double(r))});
    }
    d.seconds = static_cast<double>(frames) / rate;
    d.rms = frames > 0 ? std::sqrt(sum / (2.0 * frames)) : 0.0;
    return d;
}

// Decodes WAV or Ogg bytes through Mix_LoadWAV_RW; false when the mixer refuses them.
inline bool decode(const std::vector<unsigned char>& bytes, int rate, Decoded& out) {
    if (bytes.empty()) return false;
    Mix_Chunk* chunk =
        Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (chunk == nullptr) return false;
    out = measure(*chunk, rate);
    Mix_FreeChunk(chunk);
    return true;
}

}  // namespace sound_test

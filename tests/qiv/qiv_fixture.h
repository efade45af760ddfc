// Shared set-up of the engine tests: a scratch folder, a zip written at test time, the engine
// initialised on it and shut down after each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qiv/qiv.h"
#include "support/zip_file.h"

namespace qivtest {

using ZipWriter = testsupport::ZipFile;

inline std::string scratchDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "qiv";
    // one folder per test, emptied when the test starts; what a test draws stays for a look
    const std::filesystem::path dir = std::filesystem::path(VELKO_BUILD_DIR) / "qiv_scratch" / name;
    static std::string made;
    if (made != dir.string()) {
        std::filesystem::remove_all(dir);
        made = dir.string();
    }
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline std::vector<uint8_t> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The Japanese font the game ships, found where Debian installs it.
inline std::string japaneseFontPath() {
    if (FILE* p = ::popen("fc-match -f '%{file}' ':lang=ja:style=Regular'", "r")) {
        char buf[512] = {};
        const size_t n = std::fread(buf, 1, sizeof buf - 1, p);
        ::pclose(p);
        std::string found(buf, n);
        if (!found.empty() && std::filesystem::exists(found)) return found;
    }
    for (const char* candidate : {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                  "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"}) {
        if (std::filesystem::exists(candidate)) return candidate;
    }
    return {};
}

// A mono 16-bit PCM WAV of n samples at 22050 Hz: a square wave.
inline std::vector<uint8_t> makeWav(int samples) {
    std::vector<uint8_t> v;
    auto put32 = [&](uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    auto put16 = [&](uint16_t x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
    };
    const auto dataBytes = static_cast<uint32_t>(samples * 2);
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    put32(36 + dataBytes);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(1);
    put32(22050);
    put32(44100);
    put16(2);
    put16(16);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    put32(dataBytes);
    for (int i = 0; i < samples; ++i) put16(static_cast<uint16_t>((i / 50) % 2 ? 8000 : -8000));
    return v;
}

// Headless sound: the dummy driver, unless the environment already names one.
inline void useDummyAudio() { ::setenv("SDL_AUDIODRIVER", "dummy", 0); }

class EngineTest : public testing::Test {
protected:
    void SetUp() override { useDummyAudio(); }
    void TearDown() override { qivUninit(); }

    // Writes the archive and starts the engine on it.
    bool start(ZipWriter& zip, QivCanvas* canvas = nullptr) {
        archive = scratchDir() + "/stg00.dat";
        if (!zip.write(archive)) return false;
        return qivInitCanvas(canvas, archive.c_str());
    }

    // Every file of the test layouts folder, plus what the test adds; globalPrefix goes in
    // front of the shared declarations.
    ZipWriter testDataZip(const std::string& globalPrefix = "") {
        ZipWriter zip;
        const std::filesystem::path dir = std::filesystem::path(VELKO_TEST_DATA_DIR) / "qiv";
        std::vector<std::filesystem::path> files;
        for (const auto& f : std::filesystem::directory_iterator(dir)) files.push_back(f.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::vector<uint8_t> bytes = readWhole(f.string());
            if (f.filename() == "global.lay") {
                bytes.insert(bytes.begin(), globalPrefix.begin(), globalPrefix.end());
            }
            zip.add(f.filename().string(), bytes, true);
        }
        return zip;
    }

    std::string archive;
};

}  // namespace qivtest

// Per-frame hash sequences kept in the test data: a run is compared frame by frame, and
// VELKO_UPDATE_GOLDEN=1 rewrites the kept sequence instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace field_test {

inline std::string goldenFile(const char* name) {
    return std::string(VELKO_TEST_DATA_DIR) + "/field/" + name + ".hashes";
}

inline std::vector<uint64_t> readHashes(const std::string& path) {
    std::vector<uint64_t> v;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) v.push_back(std::stoull(line, nullptr, 16));
    }
    return v;
}

// The index of the first frame where the two differ (frames count from 1), 0 when equal.
inline size_t firstDivergentFrame(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    for (size_t f = 0; f < a.size() && f < b.size(); ++f) {
        if (a[f] != b[f]) return f + 1;
    }
    return a.size() == b.size() ? 0 : std::min(a.size(), b.size()) + 1;
}

// With VELKO_UPDATE_GOLDEN set, writes the sequence to path and says so; otherwise false.
inline bool updateGolden(const std::string& path, const std::vector<uint64_t>& hashes) {
    if (std::getenv("VELKO_UPDATE_GOLDEN") == nullptr) return false;
    std::ofstream out(path);
    char buf[24];
    for (uint64_t h : hashes) {
        std::snprintf(buf, sizeof buf, "%016llx\n", static_cast<unsigned long long>(h));
        out << buf;
    }
    return true;
}

inline void expectGolden(const char* name, const std::vector<uint64_t>& hashes) {
    const std::string path = goldenFile(name);
    if (updateGolden(path, hashes)) return;
    const std::vector<uint64_t> golden = readHashes(path);
    EXPECT_EQ(firstDivergentFrame(golden, hashes), 0u)
        << name << ": first divergent frame (kept " << golden.size() << " frames, ran "
        << hashes.size() << ") in " << path;
}

}  // namespace field_test

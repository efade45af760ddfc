// Whole files read back by the tests that run the game: its bytes, and a PNG it wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/render/png_codec.h"

namespace test_support {

// The file's bytes; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The PNG decoded; an empty image when it is missing or damaged.
inline Image readPng(const std::filesystem::path& path) {
    std::string bytes = slurp(path);
    Image image;
    decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image);
    return image;
}

}  // namespace test_support

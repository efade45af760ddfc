// Helpers of the data-pack tests: the built archive through PhysicsFS, PNG decoding with libpng,
// bullet.dat rows, and running the build's tools.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace datapack_test {

std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The build's data folder (VELKO_DATA_DIR, else <build>/data).
std::string dataDir();

// A file of stg00.dat, read through PhysicsFS as the engine layer reads it; empty when missing.
std::vector<uint8_t> packFile(const std::string& name);
bool packHas(const std::string& name);

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // straight alpha, row by row
    uint8_t alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
    // Pixels in the rectangle with alpha above 0.
    int inked(int x, int y, int w, int h) const;
    // Whether two rectangles of the same size hold the same pixels.
    bool same(int x0, int y0, int x1, int y1, int w, int h) const;
};

// Decodes a PNG; width 0 when it is not one.
Image decodePng(const std::vector<uint8_t>& bytes);

// One 60-byte row of bullet.dat.
struct TypeRow {
    float uv[4];
    int32_t width, height, rotationMode, hitFactor, elongation, hitPoints, layer, score, animFrames,
        animInterval, sound;
};
std::vector<TypeRow> parseRows(const std::vector<uint8_t>& bytes);

// key=value lines written by the build (tool paths and folders).
std::map<std::string, std::string> readSettings(const std::string& path);

// Runs a program with these arguments (no shell); its exit status, or -1.
int run(const std::vector<std::string>& argv);

// A fresh empty folder under the system's temporary folder.
std::string freshFolder(const std::string& tag);

}  // namespace datapack_test

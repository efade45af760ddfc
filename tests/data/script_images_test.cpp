// The script images the build puts in the pack: present, well formed, with their entry types.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened yields an empty vector rather than an error, so callers check the
// size before reading.
std::vector<uint8_t> readImage(const std::string& name) {
    std::ifstream in(std::filesystem::path(VELKO_BUILD_DIR) / "data" / "scripts" / name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Joins bytes lowest first and sign-extends two-byte values: FF FF reads as -1, not 65535. Nothing
// checks the range here, so the caller must ensure that at + bytes stays within the image.
int32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(b[at + static_cast<size_t>(i)]) << (8 * i);
    return bytes == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}

// Every character image of every stage, with the entries the host starts by name.
TEST(ScriptImages, PlayerImagesHoldTheirEntryTypes) {
    for (int c = 0; c < 6; ++c) {
        for (int s = 1; s <= 5; ++s) {
            char file[32];
            std::snprintf(file, sizeof file, "player%02d_%02d.rdl", c, s);
            const std::vector<uint8_t> image = readImage(file);
            ASSERT_GE(image.size(), 61u) << file;
            const int types = le(image, 0, 2);
            ASSERT_GE(types, 1);
            // The image starts with a two-byte type count, then 48-byte records, then a two-byte
            // function count. With 7 types that needs 2 + 336 + 2 = 340 bytes; this check keeps
            // the reads below in bounds.
            ASSERT_LE(static_cast<size_t>(2 + 48 * types + 2), image.size());
            const int funcs = le(image, static_cast<size_t>(2 + 48 * types), 2);
            std::set<std::string> names;
            for (int t = 0; t < types; ++t) {
                const size_t at = static_cast<size_t>(2 + 48 * t);
                const char* name = reinterpret_cast<const char*>(&image[at]);
                // The length stops at 32, so a name that fills its field without a terminating
                // zero doesn't run into the next field.
                names.emplace(name, strnlen(name, 32));
                // The record's last four bytes index the functions, so valid values run from 0 to
                // funcs - 1.
                const int action = le(image, at + 44, 4);
                EXPECT_GE(action, 0);
                EXPECT_LT(action, funcs);
                EXPECT_LE(le(image, at + 36, 4), 64);
            }
            for (const char* entry : {"std", "ChargeShot", "Material00", "Material01", "Material02",
                                      "Material03", "VS_Stage"}) {
                EXPECT_EQ(names.count(entry), 1u) << file << " " << entry;
            }
        }
    }
}

}  // namespace

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/render/png_codec.h"
#include "platform/render/recording/recording_device.h"
#include "support/alloc_counter.h"

namespace {

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Red follows x and green follows y, so swapped axes or channels show up. Values stay in their
// channel up to x = 15 (15 * 17 = 255) and y = 8 (8 * 29 = 232); beyond that they spill into the
// next channel, so larger pictures are still repeatable but no longer clean ramps.
Image pattern(int w, int h) {
    Image img{w, h, {}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            img.pixels.push_back(0x80000000u | static_cast<uint32_t>(x * 17) << 16 |
                                 static_cast<uint32_t>(y * 29) << 8 | 0x33);
        }
    }
    return img;
}

// The writer takes a path, so the bytes go through a file. The process id in its name keeps test
// processes running side by side from overwriting one another's picture.
std::vector<uint8_t> encoded(const Image& img) {
    std::string path = ::testing::TempDir() + "velko_png_" + std::to_string(getpid()) + ".png";
    EXPECT_EQ(writePngRgba(path, img), RenderResult::ok);
    std::vector<uint8_t> bytes = readAll(path);
    std::remove(path.c_str());
    return bytes;
}

TEST(Texture, A4R4G4B4QuantisesEachChannelToFourBits) {
    Texture t(2, 1, TextureFormat::a4r4g4b4);
    t.setTexel(0, 0, 0xFF7F1008u);
    // 0x7F -> 7 (127*15/255 = 7.47), 0x10 -> 1, 0x08 -> 0; widened by repeating the nibble
    EXPECT_EQ(t.texel(0, 0), 0xFF771100u);
    // The texel is stored as the 16-bit value 0xF710, low byte first.
    EXPECT_EQ(t.bytes()[0], 0x10);
    EXPECT_EQ(t.bytes()[1], 0xF7);
}

TEST(Texture, WritesAreCutToTheTextureAndBumpTheVersion) {
    Texture t(4, 4, TextureFormat::a8r8g8b8);
    uint64_t before = t.version();
    uint32_t block[4] = {1, 2, 3, 4};
    // Only the first value of the 2x2 block falls inside the 4x4 texture; the other three lie past
    // its right or bottom edge and must be dropped.
    t.writeRect(3, 3, 2, 2, block, 2);
    EXPECT_EQ(t.texel(3, 3), 1u);
    EXPECT_GT(t.version(), before);
    EXPECT_EQ(t.bytes()[(3 * 4 + 3) * 4], 1);  // B, G, R, A byte order
}

TEST(Texture, WritesAfterThePixelsWentAreKeptAsCutPatches) {
    Texture t(4, 4, TextureFormat::a4r4g4b4);
    t.fill(0xFFFFFFFFu);
    t.releasePixels();
    EXPECT_FALSE(t.holdsPixels());
    EXPECT_TRUE(t.bytes().empty());
    EXPECT_EQ(t.texel(0, 0), 0u) << "no pixels to read";
    uint64_t before = t.version();
    uint32_t block[4] = {0xFF7F1008u, 2, 3, 4};
    t.writeRect(-1, 3, 2, 2, block, 2);  // only (0, 3) lands, from block[1]
    t.writeRect(3, 3, 2, 2, block, 2);   // only (3, 3), from block[0]
    t.writeRect(4, 0, 1, 1, block, 1);   // outside: nothing
    EXPECT_GT(t.version(), before);
    std::vector<Texture::Patch> patches = t.takePatches();
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].left, 0);
    EXPECT_EQ(patches[0].top, 3);
    EXPECT_EQ(patches[0].width, 1);
    EXPECT_EQ(patches[0].height, 1);
    EXPECT_EQ(patches[0].bytes, (std::vector<uint8_t>{0x00, 0x00}));
    EXPECT_EQ(patches[1].left, 3);
    EXPECT_EQ(patches[1].bytes, (std::vector<uint8_t>{0x10, 0xF7}));  // the texture's format
    EXPECT_TRUE(t.takePatches().empty()) << "taken once";
    t.fill(0xFF000000u);
    patches = t.takePatches();
    ASSERT_EQ(patches.size(), 1u) << "a fill is one patch";
    EXPECT_EQ(patches[0].width, 4);
    EXPECT_EQ(patches[0].height, 4);
    EXPECT_EQ(patches[0].bytes.size(), 32u);
}

// A texture written again and again before it is next drawn (a picture reloaded, a text
// redrawn while hidden) keeps one patch for what it covers, not one per write.
TEST(Texture, PatchesAWriteCoversAreDropped) {
    Texture t(8, 8, TextureFormat::a8r8g8b8);
    t.releasePixels();
    std::vector<uint32_t> block(64, 0xFF000000u);
    t.writeRect(2, 2, 2, 2, block.data(), 2);  // covered by what follows
    for (uint32_t frame = 0; frame < 100; ++frame) {
        block.assign(64, 0xFF000000u | frame);
        t.writeRect(0, 0, 8, 8, block.data(), 8);
    }
    uint32_t dot = 0xFFABCDEFu;
    t.setTexel(1, 1, dot);  // after the last whole write: kept, and kept after it
    std::vector<Texture::Patch> patches = t.takePatches();
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].width, 8);
    EXPECT_EQ(patches[0].bytes[0], 99u) << "the last whole write's texels";
    EXPECT_EQ(patches[1].left, 1);
    EXPECT_EQ(patches[1].bytes, (std::vector<uint8_t>{0xEF, 0xCD, 0xAB, 0xFF}));
    // a patch that only overlaps a later write stays, in its place before it
    t.writeRect(0, 0, 4, 4, block.data(), 4);
    t.writeRect(2, 2, 4, 4, block.data(), 4);
    patches = t.takePatches();
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].left, 0);
    EXPECT_EQ(patches[1].left, 2);
}

TEST(Png, RoundTripsEveryPixel) {
    Image img = pattern(13, 7);
    std::vector<uint8_t> bytes = encoded(img);
    Image back;
    ASSERT_EQ(decodePng(bytes.data(), bytes.size(), back), RenderResult::ok);
    EXPECT_EQ(back.width, 13);
    EXPECT_EQ(back.height, 7);
    EXPECT_EQ(back.pixels, img.pixels);
}

// A picture the disk takes only part of (here a file size limit, as a full disk would) is
// reported and not left behind, half a PNG under the name of a kept one; a file that cannot be
// opened is left as it is.
TEST(Png, AWriteCutShortLeavesNoFileBehind) {
    const std::string path =
        ::testing::TempDir() + "velko_cut_" + std::to_string(getpid()) + ".png";
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit small = was;
    small.rlim_cur = 100;
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const RenderResult r = writePngRgb(path, pattern(64, 64));
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, handler);
    EXPECT_TRUE(failed(r));
    EXPECT_FALSE(std::ifstream(path).good()) << path << " was left behind";
    std::remove(path.c_str());

    EXPECT_TRUE(failed(writePngRgb(::testing::TempDir() + "no_such_folder/x.png", pattern(4, 4))));
    // a device is written to, never removed
    EXPECT_TRUE(failed(writePngRgb("/dev/full", pattern(64, 64))));
    EXPECT_EQ(access("/dev/full", F_OK), 0);
}

TEST(Png, DamagedInputIsAnErrorNeverACrash) {
    std::vector<uint8_t> bytes = encoded(pattern(64, 64));
    Image out;
    // cut at every length class, and flipped bytes inside the data
    for (size_t n :
         {size_t{0}, size_t{7}, size_t{8}, size_t{30}, bytes.size() / 2, bytes.size() - 13}) {
        EXPECT_EQ(decodePng(bytes.data(), n, out), RenderResult::invalidData) << n;
    }
    std::vector<uint8_t> flipped = bytes;
    // Starting at 40 leaves the signature and header intact, so the decoder gets as far as the
    // damaged chunks.
    for (size_t i = 40; i < flipped.size(); i += 7) {
        flipped[i] ^= 0x5A;
    }
    EXPECT_EQ(decodePng(flipped.data(), flipped.size(), out), RenderResult::invalidData);
}

TEST(Png, ASideAboveTheCallersLimitIsRefusedAndLeavesNothing) {
    std::vector<uint8_t> bytes = encoded(pattern(9, 5));
    Image out;
    ASSERT_EQ(decodePng(bytes.data(), bytes.size(), out, 9), RenderResult::ok);
    EXPECT_EQ(out.width, 9);
    EXPECT_EQ(decodePng(bytes.data(), bytes.size(), out, 8), RenderResult::invalidData);
    EXPECT_EQ(out.width, 0);
    EXPECT_TRUE(out.pixels.empty());
    EXPECT_EQ(decodePng(bytes.data(), bytes.size(), out, kPngMaxSide + 1),
              RenderResult::invalidCall);
}

// The chunk CRC of PNG (ISO 3309), to sign a header rewritten by hand.
uint32_t chunkCrc(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A sound file whose header (signed again) claims side x side: its data holds 4 x 4.
std::vector<uint8_t> claimingSide(uint32_t side) {
    std::vector<uint8_t> bytes = encoded(pattern(4, 4));
    // signature, IHDR length and type, then width and height; the CRC follows the 13 bytes
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<uint8_t>(side >> (24 - 8 * i));
        bytes[20 + i] = static_cast<uint8_t>(side >> (24 - 8 * i));
    }
    const uint32_t crc = chunkCrc(&bytes[12], 17);
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return bytes;
}

TEST(Png, AHeaderItsDataCannotFillIsRefusedBeforeItsRowsAreMade) {
    // nearly all the rows missing (the old decoder made a gigabyte of rows for this file)
    for (uint32_t side : {16384u, 1000u}) {
        const std::vector<uint8_t> bytes = claimingSide(side);
        Image out;
        // what reading the header costs, from a side just above the caller's limit: libpng's
        // own structures, which the sanitizer's counter sees (it counts malloc) and ours does not
        long before = allocationCount();
        ASSERT_EQ(decodePng(bytes.data(), bytes.size(), out, static_cast<int>(side) - 1),
                  RenderResult::invalidData);
        const long header = allocationCount() - before;
        before = allocationCount();
        EXPECT_EQ(decodePng(bytes.data(), bytes.size(), out), RenderResult::invalidData) << side;
        EXPECT_EQ(allocationCount() - before, header) << side;
        EXPECT_TRUE(out.pixels.empty());
    }
    // a picture packed as tightly as deflate packs still decodes
    Image flat{1024, 1024, std::vector<uint32_t>(1024 * 1024, 0xFF203040u)};
    const std::vector<uint8_t> packed = encoded(flat);
    ASSERT_LT(packed.size(), flat.pixels.size() * 4 / 300);
    Image back;
    ASSERT_EQ(decodePng(packed.data(), packed.size(), back), RenderResult::ok);
    EXPECT_EQ(back.pixels, flat.pixels);
}

TEST(Png, LoadIntoCutsLargerAndPadsSmallerImages) {
    RecordingDevice device;
    std::unique_ptr<Texture> t = device.createTexture(8, 8, TextureFormat::a8r8g8b8);
    t->fill(0xFFFFFFFFu);
    std::vector<uint8_t> small = encoded(pattern(2, 2));
    // The 3x3 rectangle covers texels 1 to 3 and the 2x2 picture fills 1 and 2, which leaves row
    // and column 3 as padding.
    ASSERT_EQ(loadPngInto(*t, 1, 1, 3, 3, small.data(), small.size()), RenderResult::ok);
    EXPECT_EQ(t->texel(2, 2), pattern(2, 2).at(1, 1));
    EXPECT_EQ(t->texel(3, 3), 0u);           // padded transparent black
    EXPECT_EQ(t->texel(4, 4), 0xFFFFFFFFu);  // outside the rectangle untouched
    std::vector<uint8_t> big = encoded(pattern(16, 16));
    // The larger picture is cut, not scaled: texel (7, 7) is its pixel (1, 1).
    ASSERT_EQ(loadPngInto(*t, 6, 6, 2, 2, big.data(), big.size()), RenderResult::ok);
    EXPECT_EQ(t->texel(7, 7), pattern(16, 16).at(1, 1));
    EXPECT_EQ(loadPngInto(*t, 0, 0, 2, 2, big.data(), 20), RenderResult::invalidData);
}

TEST(Png, TextureFromPngRoundsUpToPowersOfTwo) {
    RecordingDevice device;
    std::unique_ptr<Texture> t;
    std::vector<uint8_t> exact = encoded(pattern(16, 8));
    ASSERT_EQ(textureFromPng(device, exact.data(), exact.size(), TextureFormat::a8r8g8b8, t),
              RenderResult::ok);
    EXPECT_EQ(t->width(), 16);
    EXPECT_EQ(t->height(), 8);
    EXPECT_EQ(t->texel(5, 3), pattern(16, 8).at(5, 3));
    std::vector<uint8_t> odd = encoded(pattern(10, 5));
    // 10 grows to 16 and 5 to 8, and the texture left in t by the first load is replaced.
    ASSERT_EQ(textureFromPng(device, odd.data(), odd.size(), TextureFormat::a4r4g4b4, t),
              RenderResult::ok);
    EXPECT_EQ(t->width(), 16);
    EXPECT_EQ(t->height(), 8);
    EXPECT_EQ(t->format(), TextureFormat::a4r4g4b4);
    EXPECT_EQ(textureFromPng(device, odd.data(), 12, TextureFormat::a8r8g8b8, t),
              RenderResult::invalidData);
    // A failed load must also clear the texture that t held from the load before.
    EXPECT_EQ(t, nullptr);
}

}  // namespace

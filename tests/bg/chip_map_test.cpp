#include "bg/chip_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/game_error.h"
#include "fmf_fixture.h"
#include "platform/render/recording/recording_device.h"

namespace {

using bgtest::chip;
using bgtest::writeFmf;

// Every cell of a w x h map holds v.
std::vector<uint8_t> fullMap(uint32_t w, uint32_t h, uint16_t v) {
    return writeFmf(w, h, std::vector<uint16_t>(static_cast<size_t>(w) * h, v));
}

// One chip at map cell (2, 2) of a 16 x 3 map: after resetDefault its centre is (192, 80).
std::vector<uint8_t> singleChip(uint16_t v) {
    std::vector<uint16_t> cells(16 * 3, 0);
    cells[2 * 16 + 2] = v;
    return writeFmf(16, 3, cells);
}

TEST(ChipMapTest, HeaderAndCellsDecodeLittleEndian) {
    std::vector<uint16_t> cells(5 * 2, 0);
    cells[1 * 5 + 3] = chip(2, 3);
    const std::vector<uint8_t> file = writeFmf(5, 2, cells);
    ChipMap map;
    map.load("map03.fmf", file.data(), file.size());
    EXPECT_EQ(map.width(), 5);
    EXPECT_EQ(map.height(), 2);
    EXPECT_EQ(map.cell(3, 1), 0x0302);
    EXPECT_EQ(map.cell(0, 0), 0);
}

// Every refusal; each file sits in a buffer of exactly its size so an overread is caught.
TEST(ChipMapTest, MalformedMapsAreRefused) {
    std::vector<uint8_t> tooFewCells = fullMap(4, 4, chip(1, 0));
    tooFewCells.pop_back();
    std::vector<uint8_t> overflow = writeFmf(0xFFFFFFFFu, 0xFFFFFFFFu, {});
    std::vector<uint8_t> header = writeFmf(1, 1, {});
    // 13 neighbouring columns of 8 rows hold 104 chips; the pool is 100
    std::vector<uint8_t> crowded = fullMap(20, 8, chip(1, 1));
    // a narrow map repeats into the window: 2 columns of 8 make 13 columns of 8
    std::vector<uint8_t> narrow = fullMap(2, 8, chip(1, 1));
    std::vector<uint8_t> large = fullMap(64, 64, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"short header", std::vector<uint8_t>(19, 0)},
        {"header only", header},
        {"width 0", writeFmf(0, 3, {})},
        {"height 0", writeFmf(3, 0, {})},
        {"cells missing", tooFewCells},
        {"size overflow", overflow},
        // twice w * h wraps around to less than the header: the sizes alone must refuse it
        {"size wraps to a small one", writeFmf(0xFFFFFFFCu, 0x80000002u, {})},
        {"atlas column 4", writeFmf(1, 1, {chip(4, 0)})},
        {"atlas row 4", writeFmf(1, 1, {chip(0, 4)})},
        {"too many chips", crowded},
        {"narrow and crowded", narrow},
        {"over 8192 bytes", large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto exact = std::make_unique<uint8_t[]>(c.bytes.size() + 1);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        EXPECT_FALSE(c.bytes.size() <= 8192 && ChipMap::check(exact.get(), c.bytes.size()));
        ChipMap map;
        try {
            map.load("map03.fmf", exact.get(), c.bytes.size());
            ADD_FAILURE() << "accepted";
        } catch (const GameError& e) {
            EXPECT_EQ(std::string(e.what()), "map03.fmfのロードに失敗しました。");
        }
    }
    // the limits themselves pass: 100 chips in 13 columns, cells 3 and 3, extra bytes ignored
    std::vector<uint16_t> hundred(13 * 8, chip(3, 3));
    for (int i = 0; i < 4; ++i) hundred[static_cast<size_t>(i)] = 0;
    std::vector<uint8_t> edge = writeFmf(13, 8, hundred);
    edge.push_back(0xFF);
    EXPECT_TRUE(ChipMap::check(edge.data(), edge.size()));
}

TEST(ChipMapTest, ResetDefaultPlacesColumnsZeroToTen) {
    const std::vector<uint8_t> file = fullMap(16, 3, chip(1, 2));
    ChipMap map;
    map.load("map03.fmf", file.data(), file.size());
    map.resetDefault();
    ASSERT_EQ(map.activeChips().size(), 33u);
    EXPECT_EQ(map.freeChips(), 67);
    size_t k = 0;
    for (int column = 0; column <= 10; ++column) {
        for (int r = 0; r < 3; ++r) {
            const ChipMap::Chip& c = map.activeChips()[k++];
            EXPECT_EQ(c.sprite->x(), Fixed::fromInt(64 * (column + 1)));
            EXPECT_EQ(c.sprite->y(), Fixed::fromInt(64 * r - 48));
            EXPECT_EQ(c.column, 1);
            EXPECT_EQ(c.row, 2);
            EXPECT_TRUE(c.sprite->isShown());
            // texture cell (1, 2) of the 4 x 4 atlas
            EXPECT_FLOAT_EQ(c.sprite->vertex(0)->u, 0.25f);
            EXPECT_FLOAT_EQ(c.sprite->vertex(0)->v, 0.5f);
            EXPECT_FLOAT_EQ(c.sprite->vertex(3)->u, 0.5f);
            EXPECT_FLOAT_EQ(c.sprite->vertex(3)->v, 0.75f);
        }
    }
}

// A column joins each time scrollX passes a multiple of 64, computed in floats as the map does;
// chips past x = -64 go back to the pool and the pool always adds up.
TEST(ChipMapTest, ScrollAddsColumnsAndRecyclesChips) {
    const std::vector<uint8_t> file = fullMap(16, 7, chip(2, 0));
    ChipMap map;
    map.load("map03.fmf", file.data(), file.size());
    map.resetDefault();
    float s = 0;
    std::vector<int> expectedAdds, adds;
    for (int frame = 1; frame <= 2000; ++frame) {
        if (static_cast<int>(s / 64) < static_cast<int>((s + 1.6f) / 64))
            expectedAdds.push_back(frame);
        s += 1.6f;
        const size_t before = map.activeChips().size() + static_cast<size_t>(map.freeChips());
        std::vector<const Sprite*> old;
        for (const ChipMap::Chip& c : map.activeChips()) old.push_back(c.sprite);
        map.scroll(1.6f, 0);
        ASSERT_EQ(map.activeChips().size() + static_cast<size_t>(map.freeChips()), before);
        int joined = 0;
        for (const ChipMap::Chip& c : map.activeChips()) {
            joined += std::find(old.begin(), old.end(), c.sprite) == old.end();
        }
        ASSERT_TRUE(joined == 0 || joined == 7) << frame;
        if (joined != 0) adds.push_back(frame);
        for (const ChipMap::Chip& c : map.activeChips()) {
            ASSERT_GE(c.sprite->x(), Fixed::fromInt(-64));
        }
        ASSERT_LE(map.activeChips().size(), 13u * 7);
    }
    EXPECT_EQ(adds, expectedAdds);
    // about every 40 frames, drifting with the float sum
    ASSERT_GE(adds.size(), 40u);
    for (size_t i = 1; i < adds.size(); ++i) {
        EXPECT_GE(adds[i] - adds[i - 1], 39);
        EXPECT_LE(adds[i] - adds[i - 1], 41);
    }
}

// The digest follows what the hit test reads: maps scrolled alike hash alike, and a scroll by
// the float just beside it (one bit of rounding) shows.
TEST(ChipMapTest, TheDigestTellsScrollsApartByOneBit) {
    const std::vector<uint8_t> file = fullMap(16, 7, chip(2, 0));
    auto digest = [&file](float dx, int frames) {
        ChipMap map;
        map.load("map03.fmf", file.data(), file.size());
        map.resetDefault();
        for (int f = 0; f < frames; ++f) map.scroll(dx, 0.25f);
        StateHash h;
        map.hashState(h);
        return h.value();
    };
    EXPECT_EQ(digest(1.6f, 100), digest(1.6f, 100));
    EXPECT_NE(digest(1.6f, 100), digest(1.6f, 101));
    EXPECT_NE(digest(1.6f, 1), digest(std::nextafter(1.6f, 2.0f), 1));
}

// Buckets and the hit test divide toward zero: x = -64 files into column 0, so a point at
// x = -99 (also column 0) still finds a chip there.
TEST(ChipMapTest, BucketsTruncateTowardZeroAndTheHitRadiusIsStrict) {
    std::vector<uint16_t> cells(16, 0);
    cells[0] = chip(3, 0);  // samples (-16, 0) and (16, 0)
    const std::vector<uint8_t> file = writeFmf(16, 1, cells);
    ChipMap map;
    map.load("map03.fmf", file.data(), file.size());
    map.reset(0, -16);  // the chip at (64, 16)
    map.scroll(64, 0);
    map.scroll(64, 0);
    ASSERT_EQ(map.activeChips().size(), 1u);
    EXPECT_EQ(map.activeChips()[0].sprite->x(), Fixed::fromInt(-64));
    ASSERT_EQ(map.bucket(0).size(), 1u);
    struct Case {
        int x, y;
        bool hit;
    };
    for (Case c : {Case{-99, 16, true}, Case{-100, 16, false}, Case{-80, 35, true},
                   Case{-80, 36, false}, Case{-120, 16, false}, Case{-119, 16, false}}) {
        EXPECT_EQ(map.hitTest(Fixed::fromInt(c.x), Fixed::fromInt(c.y)), c.hit)
            << c.x << "," << c.y;
    }
    map.scroll(1, 0);
    EXPECT_TRUE(map.activeChips().empty());
    EXPECT_EQ(map.freeChips(), ChipMap::kPoolSize);
}

// Each of the sixteen shapes hits within 19 pixels of its two sample points, outward from the
// chip's centre, and not at 20. Cell value 0 is no chip, so shape (0, 0) never stands.
TEST(ChipMapTest, EveryShapeHitsAroundItsTwoSamplePoints) {
    struct Sample {
        int x, y, dx, dy;  // point and outward direction
    };
    struct Shape {
        Sample a, b;
    };
    const Sample centre{0, 0, 1, 0}, up{0, -16, 0, -1}, down{0, 16, 0, 1}, left{-16, 0, -1, 0},
        right{16, 0, 1, 0};
    const Shape top[4] = {{centre, centre}, {up, down}, {up, down}, {left, right}};
    const Shape bottom[4] = {{right, up}, {up, left}, {left, down}, {down, right}};
    for (int row = 0; row < 4; ++row) {
        for (int column = row == 0 ? 1 : 0; column < 4; ++column) {
            SCOPED_TRACE(testing::Message() << "shape " << column << "," << row);
            const std::vector<uint8_t> file = singleChip(chip(column, row));
            ChipMap map;
            map.load("map03.fmf", file.data(), file.size());
            map.resetDefault();
            map.scroll(0, 0);
            const Shape& s = row < 2 ? top[column] : bottom[column];
            for (const Sample& p : {s.a, s.b}) {
                const int x = 192 + p.x, y = 80 + p.y;
                EXPECT_TRUE(map.hitTest(Fixed::fromInt(x), Fixed::fromInt(y)));
                EXPECT_TRUE(
                    map.hitTest(Fixed::fromInt(x + 19 * p.dx), Fixed::fromInt(y + 19 * p.dy)));
                EXPECT_FALSE(
                    map.hitTest(Fixed::fromInt(x + 20 * p.dx), Fixed::fromInt(y + 20 * p.dy)));
            }
            EXPECT_FALSE(map.hitTest(Fixed::fromInt(192 + 40), Fixed::fromInt(80 + 40)));
        }
    }
}

TEST(ChipMapTest, DrawsWithNearestFilteringThenRestoresLinear) {
    const std::vector<uint8_t> file = fullMap(16, 2, chip(0, 1));
    ChipMap map;
    map.load("map03.fmf", file.data(), file.size());
    map.resetDefault();
    RecordingDevice device;
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    device.clearCalls();
    map.draw(device);
    auto draws = device.callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp);
    ASSERT_FALSE(draws.empty());
    const auto& sampler = draws[0]->snapshot.sampler;
    EXPECT_EQ(sampler[static_cast<size_t>(SamplerState::minFilter)], kFilterNone);
    EXPECT_EQ(sampler[static_cast<size_t>(SamplerState::magFilter)], kFilterNone);
    EXPECT_EQ(draws[0]->primitiveCount, 2u * 22);
    EXPECT_EQ(device.samplerState(SamplerState::minFilter), kFilterLinear);
    EXPECT_EQ(device.samplerState(SamplerState::magFilter), kFilterLinear);
}

}  // namespace

// bullet.dat in stg00.dat: 512 rows, the rows the program's code relies on, and pictures behind
// every texture rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fixed.h"
#include "datapack_support.h"

namespace datapack_test {
namespace {

class DataObjectTypes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bytes = new std::vector<uint8_t>(packFile("bullet.dat"));
        rows = new std::vector<TypeRow>(parseRows(*bytes));
    }
    static void TearDownTestSuite() {
        delete bytes;
        delete rows;
    }
    static const TypeRow& row(int i) { return (*rows)[static_cast<size_t>(i)]; }
    static int hitRadius(const TypeRow& r) {
        return (Fixed::fromInt(r.width) * Fixed::fromRaw(r.hitFactor)).toInt();
    }
    static std::vector<uint8_t>* bytes;
    static std::vector<TypeRow>* rows;
};
std::vector<uint8_t>* DataObjectTypes::bytes = nullptr;
std::vector<TypeRow>* DataObjectTypes::rows = nullptr;

TEST_F(DataObjectTypes, FileIsExactly512RowsOf60Bytes) {
    EXPECT_EQ(bytes->size(), 30720u);
    ASSERT_EQ(rows->size(), 512u);
}

TEST_F(DataObjectTypes, RowZeroIsNothingOnTheCharactersLayer) {
    ASSERT_EQ(rows->size(), 512u);
    const TypeRow& r = row(0);
    for (float f : r.uv) EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
    EXPECT_EQ(r.hitFactor, 0);  // no hit box, no homing target; targetX/Y answer (480, 240)
    EXPECT_EQ(r.hitPoints, 0);  // filed with the targets
    EXPECT_EQ(r.layer, row(210).layer);  // the story opponent keeps row 0's layer for life
}

TEST_F(DataObjectTypes, FixedRowsCarryWhatTheCodeRelies) {
    ASSERT_EQ(rows->size(), 512u);
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        const TypeRow& shot = row(190 + c);
        EXPECT_LT(shot.hitPoints, 0);  // a bullet: no particles when it explodes on a target
        EXPECT_GT(hitRadius(shot), 0);
        EXPECT_EQ(shot.rotationMode, 2);
        for (int player : {210 + c, 218 + c}) {
            EXPECT_GT(row(player).width, 0);
            EXPECT_GT(hitRadius(row(player)), 0);
            EXPECT_LE(hitRadius(row(player)), 4);  // a small heart of the sprite
        }
        // a boss body is reachable by shots and worth a kill bonus
        EXPECT_GT(hitRadius(row(230 + c)), hitRadius(row(210 + c)));
        EXPECT_GT(row(230 + c).score, 0);
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_GT(row(250 + t).width, 0);
        EXPECT_GT(row(250 + t).height, 0);
        const TypeRow& item = row(340 + t);
        EXPECT_EQ(item.hitFactor, 0) << 340 + t;  // never filed, never hits the player
        EXPECT_GT(item.score, 0) << 340 + t;
    }
    const TypeRow& explosion = row(280);
    EXPECT_EQ(explosion.hitFactor, 0);
    EXPECT_EQ(explosion.hitPoints, 0);
    EXPECT_EQ(explosion.score, 0);
    EXPECT_GT(explosion.width, 0);
    for (int burst : {281, 282}) {
        EXPECT_GT(row(burst).width, 0) << burst;
        EXPECT_EQ(row(burst).width, row(burst).height) << burst;  // drawn as a square
    }
    const TypeRow& particle = row(370);
    EXPECT_EQ(particle.hitFactor, 0);  // particles must never touch play
    EXPECT_EQ(particle.rotationMode, 0);
    EXPECT_GT(particle.width, 0);
    EXPECT_LE(particle.width, 16);
}

TEST_F(DataObjectTypes, EveryRowIsWellFormed) {
    ASSERT_EQ(rows->size(), 512u);
    for (int i = 0; i < 512; ++i) {
        SCOPED_TRACE(i);
        const TypeRow& r = row(i);
        EXPECT_GE(r.sound, 0);
        EXPECT_LE(r.sound, 69);
        EXPECT_GE(r.rotationMode, 0);
        EXPECT_LE(r.rotationMode, 2);
        EXPECT_TRUE(r.animFrames >= 0 || r.animFrames == -1 || r.animFrames == -5);
        if (r.animFrames > 0) {
            EXPECT_GT(r.animInterval, 0);
        }
        EXPECT_FALSE((r.sound >= 22 && r.sound <= 33) || r.sound == 64)
            << "a sound the code plays with a pan";
    }
    // the scripts' palette: bullets deal damage, targets have hit points and pay
    for (int i = 1; i <= 96; ++i) EXPECT_LT(row(i).hitPoints, 0) << i;
    for (int i = 97; i <= 104; ++i) {
        // a laser's hit value is its damage to targets: positive, and a beam that can hit
        EXPECT_GT(row(i).hitPoints, 0) << i;
        EXPECT_GT(row(i).elongation, 0) << i;
    }
    for (int i = 105; i <= 112; ++i) {
        EXPECT_NE(row(i).hitFactor, 0) << i;  // a snake divides by it
        EXPECT_GT(row(i).elongation, 0) << i;
    }
    for (int i = 113; i <= 128; ++i) {
        EXPECT_GT(row(i).hitPoints, 0) << i;
        EXPECT_GT(row(i).score, 0) << i;
        EXPECT_GT(hitRadius(row(i)), 0) << i;
    }
}

TEST_F(DataObjectTypes, EveryTextureRectangleShowsPixelsOfSpritePng) {
    ASSERT_EQ(rows->size(), 512u);
    const Image sheet = decodePng(packFile("sprite.png"));
    ASSERT_EQ(sheet.width, 1024);
    const float f = 1.0f / 1024.0f, g = f / 2.0f;
    int pictures = 0;
    for (int i = 0; i < 512; ++i) {
        const TypeRow& r = row(i);
        if (r.width == 0) continue;
        SCOPED_TRACE(i);
        ++pictures;
        // the rectangle is a whole-pixel cell shifted by half a texel, as the game computes it
        const int x = static_cast<int>(std::lround((r.uv[0] + g) * 1024.0f));
        const int y = static_cast<int>(std::lround((r.uv[1] + g) * 1024.0f));
        const int w = static_cast<int>(std::lround((r.uv[2] + g) * 1024.0f)) - x;
        const int h = static_cast<int>(std::lround((r.uv[3] + g) * 1024.0f)) - y;
        EXPECT_EQ(r.uv[0], static_cast<float>(x) * f - g);
        EXPECT_EQ(r.uv[3], static_cast<float>(y + h) * f - g);
        EXPECT_EQ(w, r.width);
        EXPECT_EQ(h, r.height);
        const int frames = r.animFrames > 0 ? r.animFrames : 1;
        ASSERT_LE(x + frames * w, 1024);
        ASSERT_LE(y + h, 1024);
        for (int k = 0; k < frames; ++k) {
            EXPECT_GT(sheet.inked(x + k * w, y, w, h), w * h / 8) << "frame " << k;
        }
        if (frames > 1) {
            EXPECT_FALSE(sheet.same(x, y, x + 2 * w, y, w, h)) << "frames differ";
        }
    }
    EXPECT_GT(pictures, 150);
}

}  // namespace
}  // namespace datapack_test

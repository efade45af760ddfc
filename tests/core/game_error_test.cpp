/*
 * Checks that GameError formats its text like printf and keeps at most 255 bytes of it, without
 * splitting a UTF-8 character.
 */
#include "core/game_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(GameError, FormatsItsMessage) {
    const GameError e("%sの読み込みに失敗しました (%d)", "bullet.dat", 3);
    EXPECT_STREQ(e.what(), "bullet.datの読み込みに失敗しました (3)");
}

TEST(GameError, CutsLongTextsOnACharacterBoundary) {
    // 100 three-byte characters: 300 bytes, cut to at most 255 without a broken tail
    std::string longText;
    for (int i = 0; i < 100; ++i) longText += "弾";
    // The padding shifts where byte 255 falls within a character: the kept lengths are 255, 1 + 84
    // * 3 = 253 and 2 + 84 * 3 = 254.
    for (int pad = 0; pad < 3; ++pad) {
        SCOPED_TRACE(pad);
        const std::string text = std::string(static_cast<size_t>(pad), 'a') + longText;
        const GameError e("%s", text.c_str());
        const size_t n = std::strlen(e.what());
        EXPECT_LE(n, 255u);
        EXPECT_GE(n, 253u);
        EXPECT_EQ((n - static_cast<size_t>(pad)) % 3, 0u);
        EXPECT_EQ(text.compare(0, n, e.what()), 0);
    }
    // The temporary string is gone after this statement, so what() must read the error's own copy.
    const GameError plain("%s", std::string(400, 'x').c_str());
    EXPECT_EQ(std::strlen(plain.what()), 255u);
}

}  // namespace

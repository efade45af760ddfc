/*
 * Pins StateHash to 64-bit FNV-1a with integers fed low byte first, and checks that order and high
 * bits matter.
 */
#include "core/state_hash.h"

#include <gtest/gtest.h>

TEST(StateHash, IsFnv1aOverLittleEndianWords) {
    StateHash empty;
    EXPECT_EQ(empty.value(), 14695981039346656037ull);
    StateHash a;
    a.addByte('a');
    EXPECT_EQ(a.value(), 0xaf63dc4c8601ec8cull);  // FNV-1a 64 of "a"
    StateHash word;
    word.addInt(0x64636261);  // "abcd" as a little-endian word
    StateHash bytes;
    bytes.addBytes("abcd", 4);
    EXPECT_EQ(word.value(), bytes.value());
}

TEST(StateHash, OrderAndEveryBitCount) {
    StateHash ab, ba, flipped;
    ab.addInt(1);
    ab.addInt(2);
    ba.addInt(2);
    ba.addInt(1);
    flipped.addInt(1);
    // Differs from ab in bit 30 alone, so dropping high bits would show.
    flipped.addInt(2 ^ (1 << 30));
    EXPECT_NE(ab.value(), ba.value());
    EXPECT_NE(ab.value(), flipped.value());
}

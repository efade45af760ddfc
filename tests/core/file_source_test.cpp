/*
 * Checks that MemoryFileSource returns stored bytes and reports unknown names.
 */
#include "core/file_source.h"

#include <gtest/gtest.h>

TEST(MemoryFileSource, GivesTheBytesPutUnderTheName) {
    MemoryFileSource files;
    files.put("a.dat", {1, 2, 3});
    // Starts non-empty to show that load() replaces the content instead of appending.
    std::vector<uint8_t> out{9};
    ASSERT_TRUE(files.load("a.dat", out));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(MemoryFileSource, AMissingNameEmptiesTheBuffer) {
    MemoryFileSource files;
    files.put("a.dat", {1});
    std::vector<uint8_t> out{9, 9};
    EXPECT_FALSE(files.load("b.dat", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(files.load(nullptr, out));
}

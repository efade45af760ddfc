/*
 * Pins down the byte layout of a program image. The smallest image is built with ImageWriter, its
 * raw fields are read at fixed offsets, and the same bytes are then opened through ScriptImage, so
 * writer and reader are held to one layout. The other tests check that the writer respects its
 * capacity and that the opcode and native tables keep their numbers.
 */
#include "script/script_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "script/natives.h"
#include "script/opcodes.h"

using namespace Rindel;

namespace {

// The image the compiler makes of an empty source: std alone, its Action a lone RET.
std::vector<uint8_t> emptyImage() {
    std::vector<uint8_t> out(kMaxImageSize);
    ImageWriter w(out.data(), out.size());
    w.writeCounts(1, 1);
    BulletTypeRecord std_;
    std_.name = {'s', 't', 'd'};
    // No variables are emitted, so this offset and the function's code offset below are the same.
    std_.varInitOffset = w.position();
    std_.actionFunc = 0;
    w.writeTypeRecord(0, std_);
    w.writeFuncEntry(0, FuncEntry{w.position(), 0});
    w.emitOp(opcodeByte(Opcode::Ret));
    EXPECT_FALSE(w.overflowed());
    out.resize(static_cast<size_t>(w.size()));
    return out;
}

}  // namespace

TEST(ScriptImage, EmptyProgramIsSixtyOneBytes) {
    const auto img = emptyImage();
    // 2 bytes of type count, 48 of type record, 2 of function count, 8 of function entry and 1 of
    // code make 61.
    ASSERT_EQ(img.size(), 61u);
    EXPECT_EQ(readS16(img.data()), 1);
    EXPECT_EQ(readS32(img.data() + 2 + 32), 60);  // varInitOffset
    EXPECT_EQ(readS32(img.data() + 2 + 40), -1);  // finalFunc
    EXPECT_EQ(readS16(img.data() + 50), 1);
    EXPECT_EQ(readS32(img.data() + 52), 60);
    EXPECT_EQ(img[60], 34);

    ScriptImage view;
    ASSERT_EQ(view.open(img.data(), img.size()), ImageError::None);
    EXPECT_EQ(view.typeCount(), 1);
    EXPECT_EQ(view.funcCount(), 1);
    EXPECT_EQ(view.codeStart(), 60);
    EXPECT_EQ(view.typeRecord(0).nameView(), "std");
    EXPECT_EQ(view.funcEntry(0).codeOffset, 60);
}

TEST(ScriptImage, WriterStopsAtItsCapacity) {
    // The buffer has one byte more than the writer is told of. The counts reserve all 60 bytes, so
    // the opcode has no room, and the last byte shows whether anything was written past the end.
    std::vector<uint8_t> out(61, 0xAA);
    ImageWriter w(out.data(), 60);
    w.writeCounts(1, 1);
    w.emitOp(34);
    EXPECT_TRUE(w.overflowed());
    EXPECT_EQ(out[60], 0xAA);
}

TEST(ScriptImage, SharedTablesHoldTheirNumbers) {
    EXPECT_EQ(kOpcodeTable[31].length, 4);
    EXPECT_STREQ(kOpcodeTable[37].name, "EXIT");
    // One past the last opcode and a negative number must both give null.
    EXPECT_EQ(findOpcode(38), nullptr);
    EXPECT_EQ(findOpcode(-1), nullptr);
    EXPECT_EQ(findNative("attachEffect"), 13);
    EXPECT_EQ(nativeArgCount(13), 5);
    EXPECT_EQ(nativeArgCount(34), 2);
    EXPECT_EQ(findNative("setLife"), 55);
    EXPECT_EQ(nativeArgCount(56), -1);
}

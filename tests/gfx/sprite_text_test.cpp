/*
 * Checks a row of glyph sprites that shows formatted text. Each character selects a cell of a
 * 512-pixel texture, and the tests compare the glyph's texture coordinates with that cell.
 * Placing, moving and colouring the text are followed down to the vertices of its glyphs. The text
 * is linked into the batch as one object and draws its glyphs itself, taking all their vertices
 * from the batch when it is constructed.
 */
#include "gfx/sprite_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/game_error.h"
#include "gfx/sprite_batch.h"
#include "platform/render/recording/recording_device.h"

namespace {

Fixed fi(int v) { return Fixed::fromInt(v); }

// The texture coordinates a glyph shows, as the cell they were cut from.
void expectCell(const Sprite* g, const Rect& cell) {
    // The expected corners go through the same conversion as a glyph's cell, so they can be
    // compared exactly. Vertices 1 and 2 are checked as well because a mirrored glyph would swap
    // their left and right.
    UvRect uv = UvRect::fromRect(512, cell);
    EXPECT_EQ(g->vertex(0)->u, uv.left);
    EXPECT_EQ(g->vertex(0)->v, uv.top);
    EXPECT_EQ(g->vertex(3)->u, uv.right);
    EXPECT_EQ(g->vertex(3)->v, uv.bottom);
    EXPECT_EQ(g->vertex(1)->u, uv.left);
    EXPECT_EQ(g->vertex(2)->u, uv.right);
}

void expectBlank(const Sprite* g) {
    // All four corners sit on one point half a texel outside a 512-pixel texture (0.5 / 512 = 1 /
    // 1024), so the glyph keeps its place in the row but covers no part of the font.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g->vertex(i)->u, -1.0f / 1024.0f);
        EXPECT_EQ(g->vertex(i)->v, -1.0f / 1024.0f);
    }
}

class SpriteTextTest : public ::testing::Test {
protected:
    SpriteBatch batch{400, 600};
};

TEST_F(SpriteTextTest, GlyphsAreCellSizedWhiteSprites) {
    SpriteText text(&batch, 4, glyphCellMedium, false, -3);
    // Four glyphs of four vertices each; the text object takes none for itself.
    EXPECT_EQ(batch.freeVertices(), 400 - 16);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(text.glyph(i)->width(), fi(16));
        EXPECT_EQ(text.glyph(i)->height(), fi(26));
        EXPECT_EQ(text.glyph(i)->vertex(2)->color, colorWhite);
    }
    // Indexes on either side of the row give null, so callers must check before using the result.
    EXPECT_EQ(text.glyph(-1), nullptr);
    EXPECT_EQ(text.glyph(4), nullptr);
}

TEST_F(SpriteTextTest, GlyphCellsFollowTheGrid) {
    struct Case {
        const char* name;
        Rect first;
        bool digits;
        int c;
        Rect cell;
    };
    // Cells are counted from the space character, 32 to a row for the 16-pixel fonts. 'A' is 65 -
    // 32 = 33, so column 1 of row 1, at x = 16 and y = 384 + 20 = 404. The digit font counts from
    // '0' in steps of 24, which puts '9' at 256 + 9 * 24 = 472.
    const Case cases[] = {
        {"small 'A' is column 1, row 1", glyphCellSmall, false, 'A', Rect(16, 404, 16, 20)},
        {"small '!'", glyphCellSmall, false, '!', Rect(16, 384, 16, 20)},
        {"small '?' is the last of row 0", glyphCellSmall, false, '?', Rect(496, 384, 16, 20)},
        {"small '@' starts row 1", glyphCellSmall, false, '@', Rect(0, 404, 16, 20)},
        {"small 'a' is row 2", glyphCellSmall, false, 'a', Rect(16, 424, 16, 20)},
        {"large digit '0'", glyphCellLarge, true, '0', Rect(256, 448, 24, 40)},
        {"large digit '9'", glyphCellLarge, true, '9', Rect(472, 448, 24, 40)},
        {"medium '7'", glyphCellMedium, false, '7', Rect(368, 448, 16, 26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteText text(&batch, 1, c.first, c.digits, 0);
        text.setGlyph(0, c.c);
        expectCell(text.glyph(0), c.cell);
    }
}

TEST_F(SpriteTextTest, SpaceShowsNothingEvenWithDigitsOnly) {
    SpriteText text(&batch, 2, glyphCellLarge, true, 0);
    // A digit is put in first, so that the blank has to come from the space and not from a glyph
    // that was never set.
    text.setGlyph(0, '5');
    text.setGlyph(0, ' ');
    expectBlank(text.glyph(0));
    text.setGlyph(5, '1');  // outside the row: ignored
    text.setGlyph(-1, '1');
}

TEST_F(SpriteTextTest, PrintfPadsWithSpacesAndCutsToTheGlyphCount) {
    SpriteText text(&batch, 3, glyphCellSmall, false, 0);
    text.printf("%d", 7);
    // '7' is 55 - 32 = 23 cells in, and 23 * 16 = 368.
    expectCell(text.glyph(0), Rect(368, 384, 16, 20));
    expectBlank(text.glyph(1));
    expectBlank(text.glyph(2));
    // The glyphs blanked by the shorter text are filled again, and the digits past the third are
    // dropped.
    text.printf("%d", 12345);
    expectCell(text.glyph(0), Rect(272, 384, 16, 20));  // '1'
    expectCell(text.glyph(1), Rect(288, 384, 16, 20));  // '2'
    expectCell(text.glyph(2), Rect(304, 384, 16, 20));  // '3'
    std::string longText(400, 'A');
    text.printf("%s", longText.c_str());  // longer than the shared buffer
    expectCell(text.glyph(2), Rect(16, 404, 16, 20));
}

TEST_F(SpriteTextTest, SetPosCentresTheRow) {
    SpriteText text(&batch, 10, glyphCellSmall, false, -4);
    // Neighbours are 16 - 4 = 12 apart, so ten glyphs span 9 * 12 + 16 = 124.
    EXPECT_EQ(text.width(), 124);
    text.setPos(fi(320), fi(240));
    EXPECT_EQ(text.x(), fi(320));
    // The first centre is half the row left of x, plus half a glyph: 320 - 62 + 8 = 266. The last
    // is 9 * 12 further on, at 374, and the outer edges 258 and 382 are 124 apart.
    EXPECT_EQ(text.glyph(0)->x(), fi(266));
    EXPECT_EQ(text.glyph(9)->x(), fi(374));
    EXPECT_EQ(text.glyph(1)->x(), fi(278));
    EXPECT_EQ(text.glyph(0)->vertex(0)->x, 258.0f);
    EXPECT_EQ(text.glyph(9)->vertex(3)->x, 382.0f);
    EXPECT_EQ(text.glyph(5)->vertex(0)->y, 230.0f);
    EXPECT_EQ(text.glyph(5)->vertex(3)->y, 250.0f);
    // odd widths divide as integers: W = 19 * 3 + 2 = 59, so the first centre is x - (29 - 10)
    SpriteText odd(&batch, 3, Rect(0, 0, 21, 10), false, -2);
    odd.setPos(fi(100), fi(0));
    EXPECT_EQ(odd.glyph(0)->x(), fi(81));
    EXPECT_EQ(odd.glyph(2)->x(), fi(119));
}

TEST_F(SpriteTextTest, MoveColourAndAlphaReachEveryGlyph) {
    SpriteText text(&batch, 3, glyphCellSmall, false, 0);
    text.setPos(fi(100), fi(100));
    text.move(fi(5), fi(-5));
    EXPECT_EQ(text.x(), fi(105));
    EXPECT_EQ(text.y(), fi(95));
    // Three glyphs span 48, so the third centre starts at 100 - 24 + 8 + 2 * 16 = 116, and the
    // move takes it to 121.
    EXPECT_EQ(text.glyph(2)->x(), fi(121));
    EXPECT_EQ(text.glyph(2)->vertex(0)->x, 113.0f);
    EXPECT_EQ(text.glyph(2)->vertex(0)->y, 85.0f);
    text.setColor(Color(255, 1, 2, 3));
    text.setAlpha(77);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text.glyph(i)->vertex(3)->color, Color(77, 1, 2, 3));
    }
}

TEST_F(SpriteTextTest, TheTextIsShownAndDrawsItsGlyphsInOrder) {
    RecordingDevice device;
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    SpriteText text(&batch, 3, glyphCellSmall, false, 0);
    text.setLayer(2);
    // Only the text is shown, never its glyphs.
    text.show();
    batch.draw(device);
    auto draws = device.callsOf(RecordedCall::Kind::drawIndexedPrimitiveUp);
    ASSERT_EQ(draws.size(), 1u);
    std::vector<uint16_t> expected;
    for (int i = 0; i < 3; ++i) {
        // Glyphs are drawn from first to last, unlike separate sprites on one layer, where the
        // newest comes first.
        expected.insert(expected.end(), text.glyph(i)->indices(), text.glyph(i)->indices() + 6);
    }
    EXPECT_EQ(draws[0]->indices, expected);
    EXPECT_EQ(text.area(), 0);
    // The text goes out of scope before the batch does, so it is taken off the batch's lists
    // first.
    text.hide();
}

TEST_F(SpriteTextTest, TooFewVerticesEndConstruction) {
    SpriteBatch small(8, 12);
    try {
        SpriteText text(&small, 3, glyphCellSmall, false, 0);
        FAIL() << "constructed";
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "Vertexが不足しました。");
    }
    // Two glyphs fitted before the third threw, and their eight vertices stay used. A single
    // failed request takes nothing, but a text that fails halfway does not give back what it
    // already had.
    EXPECT_EQ(small.freeVertices(), 0);
}

}  // namespace

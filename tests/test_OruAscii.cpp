/*
 * Checks how text becomes sprites: a character selects a cell, the text column and row select a
 * square, and the result waits in the sprite queue, where the tests read it without drawing. The
 * sprite device has to exist before the text object and is disposed of after it.
 */
#include "devices/OruAscii.h"

#include "devices/OruSprite.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Text queues sprites only; the queue is read back directly.
class AsciiTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeOruSprite(238, 4096, 0, 0, 5, 0.0);
        for (int c = 0; c < 238; ++c) gOruSprite->SetCell(c, 4, 128, 0, 0, 8, 8);
        // Glyphs for codes 32 to 127 fill 96 cells, from 142 to 237, the last of the 238.
        InitializeOruAscii(142);
    }
    void TearDown() override {
        DisposeOruAscii();
        DisposeOruSprite();
    }
    const OruSprite::Sprite2D& at(int i) { return gOruSprite->list2d[i]; }
};

TEST_F(AsciiTest, StartsAtTheGridOriginAtScale2InWhite) {
    EXPECT_EQ(gOruAscii->firstCell, 142);
    EXPECT_EQ(gOruAscii->column, 0);
    EXPECT_EQ(gOruAscii->row, 0);
    EXPECT_EQ(gOruAscii->size, 8);
    EXPECT_EQ(gOruAscii->scale, 2);
    EXPECT_EQ(gOruAscii->color, 0xFFFFFFFFu);
}

TEST_F(AsciiTest, PrintQueuesOneGlyphPerCharacterOnTheGridAndMovesDownARow) {
    gOruAscii->column = 1;
    gOruAscii->row = 1;
    gOruAscii->color = 0xFF60FF80u;
    gOruAscii->Print("LIFE:");
    ASSERT_EQ(gOruSprite->count2d, 5);
    // A cell is 142 plus the code minus 32: L is 76, giving 142 + 44.
    const int cells[5] = {142 + 44, 142 + 41, 142 + 38, 142 + 37, 142 + 26};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(at(i).cell, cells[i]);
        // Positions are square centres: 8 pixels at scale 2 make 16, so column 1 lies at 16 + 8 =
        // 24.
        EXPECT_EQ(at(i).x, 24.0f + 16 * i);
        EXPECT_EQ(at(i).y, 24.0f);
        EXPECT_EQ(at(i).angle, 0.0f);
        EXPECT_EQ(at(i).scaleX, 2.0f);
        EXPECT_EQ(at(i).scaleY, 2.0f);
        EXPECT_EQ(at(i).color, 0xFF60FF80u);
    }
    EXPECT_EQ(gOruAscii->column, 1);
    EXPECT_EQ(gOruAscii->row, 2);
    gOruAscii->Print("");
    EXPECT_EQ(gOruSprite->count2d, 5);
    // Even an empty string moves down a row.
    EXPECT_EQ(gOruAscii->row, 3);
}

TEST_F(AsciiTest, Scale3MakesSquaresOf24Pixels) {
    gOruAscii->scale = 3;
    gOruAscii->column = 6;
    gOruAscii->row = 4;
    gOruAscii->Print("G");
    // Squares are 24 wide here: 6 * 24 + 12 = 156, and 4 * 24 + 12 = 108.
    EXPECT_EQ(at(0).x, 156.0f);
    EXPECT_EQ(at(0).y, 108.0f);
    EXPECT_EQ(at(0).scaleY, 3.0f);  // 8 pixels at scale 3: 24 high
}

TEST_F(AsciiTest, PrintValueFormatsThenPrints) {
    gOruAscii->PrintValue(1234, "%07d");
    ASSERT_EQ(gOruSprite->count2d, 7);
    std::string shown;
    for (int i = 0; i < 7; ++i) shown += char(at(i).cell - 142 + 32);
    EXPECT_EQ(shown, "0001234");
    EXPECT_EQ(at(6).x, 6 * 16 + 8.0f);
}

TEST_F(AsciiTest, LongResultsAreCutAndBytesWithoutAGlyphLeaveAGap) {
    gOruAscii->PrintValue(7, "%040d");
    // Formatting yields 40 characters, of which 31 are kept.
    EXPECT_EQ(gOruSprite->count2d, 31);
    gOruSprite->Clear2D();
    gOruAscii->column = 0;
    // Five characters, three glyphs: the tab and the byte C3 queue nothing but still take up
    // squares 1 and 3.
    gOruAscii->Print("A\tB\xC3\x7F");
    ASSERT_EQ(gOruSprite->count2d, 3);
    EXPECT_EQ(at(0).cell, 142 + 33);
    EXPECT_EQ(at(1).cell, 142 + 34);
    EXPECT_EQ(at(1).x, 2 * 16 + 8.0f);  // the tab kept its square
    EXPECT_EQ(at(2).cell, 237);         // 127 is the last glyph
    EXPECT_EQ(at(2).x, 4 * 16 + 8.0f);
}

}  // namespace

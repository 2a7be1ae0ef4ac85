/*
 * Checks the static cell table and the cells built from it at run time. One test rebuilds the rows
 * from runs of equally spaced rectangles and compares them field by field with VNCellTable, so a
 * shifted or missing row shows up by its number. The other runs VNMain::DefineCells on a real
 * sprite object and reads back texture coordinates, including those of the font cells that follow
 * the table.
 */
#include "devices/VNAssets.h"

#include "engine/VNMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

typedef OruSprite::CellDef Row;

// The table rebuilt from its runs: first rectangle, step, mirrored cells.
std::vector<Row> expectedRows() {
    std::vector<Row> r;
    // The cell number is the row's position, so the order of the calls below is part of the
    // expectation: dropping or swapping one shifts the number of each row after it. The row added
    // to an empty list, cell 0, gets texture size 256; the rest get 512.
    auto add = [&](int tex, int x, int y, int w, int h, int m) {
        r.push_back(Row{int(r.size()), tex, r.empty() ? 256 : 512, x, y, w, h, m});
    };
    add(TEX_SYS, 0, 0, 32, 32, 0);
    for (int i = 0; i < 4; ++i) add(TEX_OP, (i % 2) * 160, (i / 2) * 120, 160, 120, 0);
    add(TEX_TIT, 0, 0, 320, 240, 0);
    add(TEX_TIT, 0, 240, 280, 112, 0);
    // Source x and mirror flag for cells 7 to 22. Cells 7 and 8 both start at x 0, the first
    // mirrored and the second plain.
    const int px[16] = {0, 0, 64, 128, 64, 128, 192, 192, 256, 256, 320, 320, 384, 448, 384, 448};
    const int pm[16] = {1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0};
    for (int i = 0; i < 16; ++i) add(TEX_CHR, px[i], 0, 64, 64, pm[i]);
    add(TEX_CHR, 320, 64, 32, 32, 1), add(TEX_CHR, 320, 64, 32, 32, 0);
    add(TEX_CHR, 256, 64, 64, 64, 1), add(TEX_CHR, 256, 64, 64, 64, 0);
    add(TEX_CHR, 0, 64, 32, 32, 0), add(TEX_CHR, 32, 64, 32, 32, 0);
    add(TEX_CHR, 64, 64, 32, 32, 0);
    add(TEX_CHR, 96, 64, 32, 32, 0);
    add(TEX_CHR, 0, 96, 16, 16, 0);
    add(TEX_CHR, 16, 96, 16, 16, 0);
    add(TEX_CHR, 192, 96, 32, 32, 0), add(TEX_CHR, 224, 96, 32, 32, 0);
    for (int i = 0; i < 4; ++i) add(TEX_CHR, 64 + 32 * i, 96, 32, 32, 0);
    add(TEX_CHR, 480, 64, 32, 32, 0), add(TEX_CHR, 480, 96, 32, 32, 0);
    add(TEX_CHR, 32, 96, 16, 16, 0), add(TEX_CHR, 48, 96, 16, 16, 0);
    add(TEX_CHR, 32, 112, 16, 16, 0), add(TEX_CHR, 48, 112, 16, 16, 0);
    for (int i = 0; i < 4; ++i) add(TEX_CHR, 352 + 32 * i, 64, 32, 32, 0);
    for (int i = 0; i < 4; ++i) add(TEX_CHR, 352 + 32 * i, 96, 32, 32, 0);
    for (int i = 0; i < 8; ++i) add(TEX_CHR, 64 * i, 128, 64, 64, 0);
    add(TEX_CHR, 320, 96, 16, 16, 0);
    add(TEX_CHR, 0, 112, 16, 16, 0), add(TEX_CHR, 16, 112, 16, 16, 0);
    for (int i = 0; i < 18; ++i) add(TEX_CHR, 24 * i, 280, 24, 32, 0);
    for (int i = 0; i < 8; ++i) add(TEX_CHR, 24 * i, 192, 24, 24, 0);
    add(TEX_CHR, 64, 216, 32, 32, 0), add(TEX_CHR, 64, 216, 32, 32, 1);
    // Each value packs x * 1000 + y, so 96248 unpacks to x 96, y 248. The comma joins both calls
    // into one loop body, giving a plain row and then its mirrored twin.
    for (int p : {96 * 1000 + 248, 96 * 1000 + 216, 64 * 1000 + 248})
        add(TEX_CHR, p / 1000, p % 1000, 32, 32, 0), add(TEX_CHR, p / 1000, p % 1000, 32, 32, 1);
    add(TEX_CHR, 8, 224, 48, 48, 0);
    add(TEX_CHR, 360, 224, 48, 48, 0);
    add(TEX_CHR, 200, 216, 48, 48, 1), add(TEX_CHR, 200, 216, 48, 48, 0);
    // Two columns by three rows: i = 3 gives x 256 + 48 = 304 and y 216 + 16 = 232.
    for (int i = 0; i < 6; ++i) add(TEX_CHR, 256 + 48 * (i % 2), 216 + 16 * (i / 2), 48, 16, 0);
    add(TEX_CHR, 0, 336, 64, 64, 0);
    add(TEX_CHR, 72, 344, 48, 48, 0);
    add(TEX_CHR, 432, 280, 32, 32, 0);
    for (int i = 0; i < 4; ++i) add(TEX_CHR, 24 * i, 312, 24, 24, 0);
    add(TEX_BG, 0, 0, 320, 240, 0);
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 4; ++i) add(TEX_BG, 384, 64 * i, 64, 64, m);
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 8; ++i) add(TEX_BG, 336, 32 * i, 32, 32, m);
    add(TEX_BG, 16, 256, 160, 96, 0), add(TEX_BG, 16, 256, 160, 96, 1);
    return r;
}

TEST(VNAssets, EveryRowOfTheCellTable) {
    std::vector<Row> want = expectedRows();
    // Must stop the test on a mismatch, because the loop indexes want by the table's row count.
    ASSERT_EQ(want.size(), size_t(VN_CELL_TABLE_ROWS));
    for (int i = 0; i < VN_CELL_TABLE_ROWS; ++i) {
        const Row& a = VNCellTable[i];
        const Row& b = want[i];
        EXPECT_TRUE(a.cell == b.cell && a.texture == b.texture && a.texSize == b.texSize && a.x == b.x &&
                    a.y == b.y && a.w == b.w && a.h == b.h && a.mirror == b.mirror)
            << "cell " << i << ": " << a.cell << " " << a.texture << " " << a.texSize << " " << a.x << " " << a.y
            << " " << a.w << " " << a.h << " " << a.mirror;
    }
    EXPECT_STREQ(VNTextureFile[TEX_BG], "pixel/bg.dat");
    EXPECT_STREQ(VNTextureFile[TEX_OP], "pixel/op.dat");
    EXPECT_STREQ(VNTextureFile[TEX_TIT], "pixel/tit.dat");
    EXPECT_STREQ(VNTextureFile[TEX_CHR], "pixel/chr.dat");
    EXPECT_STREQ(VNTextureFile[TEX_SYS], "pixel/sys.dat");
}

TEST(VNAssets, DefineCellsFillsTheTableAndTheFont) {
    // The sprite object has to exist before DefineCells fills its cells. The runs above add up to
    // 142 rows, 0 to 141, and 96 font cells follow, which makes 238.
    InitializeOruSprite(238, 16, 0, 0, 5, 0.0);
    VNMain::DefineCells();
    const OruSprite::Cell* c = gOruSprite->cell;
    // a plain/mirrored pair shows one rectangle
    EXPECT_EQ(c[7].left, c[8].right);
    // Mirroring is stored as swapped left and right edges; top and bottom stay as they are.
    EXPECT_EQ(c[7].right, c[8].left);
    EXPECT_EQ(c[7].top, c[8].top);
    EXPECT_EQ(c[8].left, 0.0f);
    EXPECT_EQ(c[8].right, 0.125f);
    EXPECT_EQ(c[0].right, 0.125f);  // 32 of 256
    // "A" is cell 175 at (8, 16) on the system texture of 128
    EXPECT_EQ(c[175].texture, TEX_SYS);
    EXPECT_EQ(c[175].left, 8 / 128.0f);
    EXPECT_EQ(c[175].top, 16 / 128.0f);
    EXPECT_EQ(c[175].width, 8.0f);
    EXPECT_EQ(c[142].left, 0.0f);
    EXPECT_EQ(c[142].top, 0.0f);
    // The last font cell, 237 - 142 = 95, is column 15 of row 5 with 16 cells of 8 px to a row:
    // left 15 * 8 = 120, bottom 6 * 8 = 48.
    EXPECT_EQ(c[237].left, 120 / 128.0f);
    EXPECT_EQ(c[237].bottom, 48 / 128.0f);
    DisposeOruSprite();
}

}  // namespace

/*
 * Holds the game's picture data: which image file fills each texture slot, and which rectangle of
 * which texture each numbered cell shows. Cells 0 to 141 are rows of a table; the font cells after
 * them are worked out from their number, so they need no rows. At start-up the VNMain constructor
 * loads the textures first and defines the cells once the sprite service exists; it skips both
 * when there is no graphics device. EngineGame passes some wall cells as plain numbers, so
 * renumbering those rows means changing it too.
 */
#include "engine/VNAssets.h"

#include "devices/OruX.h"
#include "engine/VNMain.h"

// The position in this list is the texture slot, since LoadTextures uses its loop index for both.
// The order must therefore follow the TEX_ constants, by which the cell rows name their texture;
// swapping two files would give the rows of both slots the wrong picture.
const char* const VNTextureFile[TEX_COUNT] = {
    "pixel/bg.dat", "pixel/op.dat", "pixel/tit.dat", "pixel/chr.dat", "pixel/sys.dat",
};

// cell, texture, texture size, x, y, w, h, mirrored
const OruSprite::CellDef VNCellTable[VN_CELL_TABLE_ROWS] = {
    {0, TEX_SYS, 256, 0, 0, 32, 32, 0},
    // opening panels
    {1, TEX_OP, 512, 0, 0, 160, 120, 0},
    {2, TEX_OP, 512, 160, 0, 160, 120, 0},
    {3, TEX_OP, 512, 0, 120, 160, 120, 0},
    {4, TEX_OP, 512, 160, 120, 160, 120, 0},
    // title picture and logo
    {5, TEX_TIT, 512, 0, 0, 320, 240, 0},
    {6, TEX_TIT, 512, 0, 240, 280, 112, 0},
    // heroine poses
    {7, TEX_CHR, 512, 0, 0, 64, 64, 1},
    {8, TEX_CHR, 512, 0, 0, 64, 64, 0},
    {9, TEX_CHR, 512, 64, 0, 64, 64, 1},
    {10, TEX_CHR, 512, 128, 0, 64, 64, 1},
    {11, TEX_CHR, 512, 64, 0, 64, 64, 0},
    {12, TEX_CHR, 512, 128, 0, 64, 64, 0},
    {13, TEX_CHR, 512, 192, 0, 64, 64, 1},
    {14, TEX_CHR, 512, 192, 0, 64, 64, 0},
    {15, TEX_CHR, 512, 256, 0, 64, 64, 1},
    {16, TEX_CHR, 512, 256, 0, 64, 64, 0},
    {17, TEX_CHR, 512, 320, 0, 64, 64, 1},
    {18, TEX_CHR, 512, 320, 0, 64, 64, 0},
    {19, TEX_CHR, 512, 384, 0, 64, 64, 1},
    {20, TEX_CHR, 512, 448, 0, 64, 64, 1},
    {21, TEX_CHR, 512, 384, 0, 64, 64, 0},
    {22, TEX_CHR, 512, 448, 0, 64, 64, 0},
    // hair, arm
    {23, TEX_CHR, 512, 320, 64, 32, 32, 1},
    {24, TEX_CHR, 512, 320, 64, 32, 32, 0},
    {25, TEX_CHR, 512, 256, 64, 64, 64, 1},
    {26, TEX_CHR, 512, 256, 64, 64, 64, 0},
    // wire anchor and link
    {27, TEX_CHR, 512, 0, 64, 32, 32, 0},
    {28, TEX_CHR, 512, 32, 64, 32, 32, 0},
    {29, TEX_CHR, 512, 64, 64, 32, 32, 0},
    {30, TEX_CHR, 512, 96, 64, 32, 32, 0},
    {31, TEX_CHR, 512, 0, 96, 16, 16, 0},
    // player shot, muzzle flashes, blasts
    {32, TEX_CHR, 512, 16, 96, 16, 16, 0},
    {33, TEX_CHR, 512, 192, 96, 32, 32, 0},
    {34, TEX_CHR, 512, 224, 96, 32, 32, 0},
    {35, TEX_CHR, 512, 64, 96, 32, 32, 0},
    {36, TEX_CHR, 512, 96, 96, 32, 32, 0},
    {37, TEX_CHR, 512, 128, 96, 32, 32, 0},
    {38, TEX_CHR, 512, 160, 96, 32, 32, 0},
    // enemy muzzle flashes, shots, blasts
    {39, TEX_CHR, 512, 480, 64, 32, 32, 0},
    {40, TEX_CHR, 512, 480, 96, 32, 32, 0},
    {41, TEX_CHR, 512, 32, 96, 16, 16, 0},
    {42, TEX_CHR, 512, 48, 96, 16, 16, 0},
    {43, TEX_CHR, 512, 32, 112, 16, 16, 0},
    {44, TEX_CHR, 512, 48, 112, 16, 16, 0},
    {45, TEX_CHR, 512, 352, 64, 32, 32, 0},
    {46, TEX_CHR, 512, 384, 64, 32, 32, 0},
    {47, TEX_CHR, 512, 416, 64, 32, 32, 0},
    {48, TEX_CHR, 512, 448, 64, 32, 32, 0},
    {49, TEX_CHR, 512, 352, 96, 32, 32, 0},
    {50, TEX_CHR, 512, 384, 96, 32, 32, 0},
    {51, TEX_CHR, 512, 416, 96, 32, 32, 0},
    {52, TEX_CHR, 512, 448, 96, 32, 32, 0},
    // explosion frames, fragment
    {53, TEX_CHR, 512, 0, 128, 64, 64, 0},
    {54, TEX_CHR, 512, 64, 128, 64, 64, 0},
    {55, TEX_CHR, 512, 128, 128, 64, 64, 0},
    {56, TEX_CHR, 512, 192, 128, 64, 64, 0},
    {57, TEX_CHR, 512, 256, 128, 64, 64, 0},
    {58, TEX_CHR, 512, 320, 128, 64, 64, 0},
    {59, TEX_CHR, 512, 384, 128, 64, 64, 0},
    {60, TEX_CHR, 512, 448, 128, 64, 64, 0},
    {61, TEX_CHR, 512, 320, 96, 16, 16, 0},
    // pins
    {62, TEX_CHR, 512, 0, 112, 16, 16, 0},
    {63, TEX_CHR, 512, 16, 112, 16, 16, 0},
    // companion walk cycle
    {64, TEX_CHR, 512, 0, 280, 24, 32, 0},
    {65, TEX_CHR, 512, 24, 280, 24, 32, 0},
    {66, TEX_CHR, 512, 48, 280, 24, 32, 0},
    {67, TEX_CHR, 512, 72, 280, 24, 32, 0},
    {68, TEX_CHR, 512, 96, 280, 24, 32, 0},
    {69, TEX_CHR, 512, 120, 280, 24, 32, 0},
    {70, TEX_CHR, 512, 144, 280, 24, 32, 0},
    {71, TEX_CHR, 512, 168, 280, 24, 32, 0},
    {72, TEX_CHR, 512, 192, 280, 24, 32, 0},
    {73, TEX_CHR, 512, 216, 280, 24, 32, 0},
    {74, TEX_CHR, 512, 240, 280, 24, 32, 0},
    {75, TEX_CHR, 512, 264, 280, 24, 32, 0},
    {76, TEX_CHR, 512, 288, 280, 24, 32, 0},
    {77, TEX_CHR, 512, 312, 280, 24, 32, 0},
    {78, TEX_CHR, 512, 336, 280, 24, 32, 0},
    {79, TEX_CHR, 512, 360, 280, 24, 32, 0},
    {80, TEX_CHR, 512, 384, 280, 24, 32, 0},
    {81, TEX_CHR, 512, 408, 280, 24, 32, 0},
    // EX items
    {82, TEX_CHR, 512, 0, 192, 24, 24, 0},
    {83, TEX_CHR, 512, 24, 192, 24, 24, 0},
    {84, TEX_CHR, 512, 48, 192, 24, 24, 0},
    {85, TEX_CHR, 512, 72, 192, 24, 24, 0},
    {86, TEX_CHR, 512, 96, 192, 24, 24, 0},
    {87, TEX_CHR, 512, 120, 192, 24, 24, 0},
    {88, TEX_CHR, 512, 144, 192, 24, 24, 0},
    {89, TEX_CHR, 512, 168, 192, 24, 24, 0},
    // walker, jumper
    {90, TEX_CHR, 512, 64, 216, 32, 32, 0},
    {91, TEX_CHR, 512, 64, 216, 32, 32, 1},
    {92, TEX_CHR, 512, 96, 248, 32, 32, 0},
    {93, TEX_CHR, 512, 96, 248, 32, 32, 1},
    {94, TEX_CHR, 512, 96, 216, 32, 32, 0},
    {95, TEX_CHR, 512, 96, 216, 32, 32, 1},
    {96, TEX_CHR, 512, 64, 248, 32, 32, 0},
    {97, TEX_CHR, 512, 64, 248, 32, 32, 1},
    {98, TEX_CHR, 512, 8, 224, 48, 48, 0},
    // cannon, hoverer and its lower parts
    {99, TEX_CHR, 512, 360, 224, 48, 48, 0},
    {100, TEX_CHR, 512, 200, 216, 48, 48, 1},
    {101, TEX_CHR, 512, 200, 216, 48, 48, 0},
    {102, TEX_CHR, 512, 256, 216, 48, 16, 0},
    {103, TEX_CHR, 512, 304, 216, 48, 16, 0},
    {104, TEX_CHR, 512, 256, 232, 48, 16, 0},
    {105, TEX_CHR, 512, 304, 232, 48, 16, 0},
    {106, TEX_CHR, 512, 256, 248, 48, 16, 0},
    {107, TEX_CHR, 512, 304, 248, 48, 16, 0},
    // boss, bit, HUD bar, splash
    {108, TEX_CHR, 512, 0, 336, 64, 64, 0},
    {109, TEX_CHR, 512, 72, 344, 48, 48, 0},
    {110, TEX_CHR, 512, 432, 280, 32, 32, 0},
    {111, TEX_CHR, 512, 0, 312, 24, 24, 0},
    {112, TEX_CHR, 512, 24, 312, 24, 24, 0},
    {113, TEX_CHR, 512, 48, 312, 24, 24, 0},
    {114, TEX_CHR, 512, 72, 312, 24, 24, 0},
    // play background, inner and outer walls, clouds
    {115, TEX_BG, 512, 0, 0, 320, 240, 0},
    {116, TEX_BG, 512, 384, 0, 64, 64, 0},
    {117, TEX_BG, 512, 384, 64, 64, 64, 0},
    {118, TEX_BG, 512, 384, 128, 64, 64, 0},
    {119, TEX_BG, 512, 384, 192, 64, 64, 0},
    {120, TEX_BG, 512, 384, 0, 64, 64, 1},
    {121, TEX_BG, 512, 384, 64, 64, 64, 1},
    {122, TEX_BG, 512, 384, 128, 64, 64, 1},
    {123, TEX_BG, 512, 384, 192, 64, 64, 1},
    {124, TEX_BG, 512, 336, 0, 32, 32, 0},
    {125, TEX_BG, 512, 336, 32, 32, 32, 0},
    {126, TEX_BG, 512, 336, 64, 32, 32, 0},
    {127, TEX_BG, 512, 336, 96, 32, 32, 0},
    {128, TEX_BG, 512, 336, 128, 32, 32, 0},
    {129, TEX_BG, 512, 336, 160, 32, 32, 0},
    {130, TEX_BG, 512, 336, 192, 32, 32, 0},
    {131, TEX_BG, 512, 336, 224, 32, 32, 0},
    {132, TEX_BG, 512, 336, 0, 32, 32, 1},
    {133, TEX_BG, 512, 336, 32, 32, 32, 1},
    {134, TEX_BG, 512, 336, 64, 32, 32, 1},
    {135, TEX_BG, 512, 336, 96, 32, 32, 1},
    {136, TEX_BG, 512, 336, 128, 32, 32, 1},
    {137, TEX_BG, 512, 336, 160, 32, 32, 1},
    {138, TEX_BG, 512, 336, 192, 32, 32, 1},
    {139, TEX_BG, 512, 336, 224, 32, 32, 1},
    {140, TEX_BG, 512, 16, 256, 160, 96, 0},
    {141, TEX_BG, 512, 16, 256, 160, 96, 1},
};

// Fills slots 0 to TEX_COUNT - 1 with one file each. The slots must be set up first: the VNMain
// constructor calls oxInitializeTexture just before this, with the same TEX_COUNT.
void VNMain::LoadTextures() {
    for (int slot = 0; slot < TEX_COUNT; ++slot) OruX::oxLoadTextureP(VNTextureFile[slot], 0, slot);
}

// Returns the definition of one cell by value, in the same form whether the cell has a table row
// or belongs to the font. The table is indexed by cell number, not searched, so row n must
// describe cell n. The number must not be negative, because it becomes the array index.
OruSprite::CellDef VNCellDefOf(int cell) {
    if (cell < VN_CELL_TABLE_ROWS) return VNCellTable[cell];
    // k counts characters from the first font cell. Cell 175 gives k = 33: column 33 % 16 = 1 and
    // row 33 / 16 = 2, so its 8 by 8 square starts at (8, 16).
    int k = cell - CELL_FONT;
    return OruSprite::CellDef{cell, TEX_SYS, VN_FONT_TEX_SIZE, (k % 16) * 8, (k / 16) * 8, 8, 8, 0};
}

// Registers both kinds of cell with gOruSprite, which must exist by now; the VNMain constructor
// creates it shortly before, with VN_CELL_COUNT as its first argument. Table rows are handed over
// whole, by pointer, with their mirrored flag. Font cells are built in a local record and passed
// field by field.
void VNMain::DefineCells() {
    // DefineCell gets the cell number from the row's first field, while VNCellDefOf goes by the
    // row's position. The two agree because the rows run upward from 0 without a gap; a new row in
    // the middle means renumbering those after it.
    for (int i = 0; i < VN_CELL_TABLE_ROWS; ++i) gOruSprite->DefineCell(&VNCellTable[i]);
    // The font, row by row: cell 142 + 16 r + k at (8 k, 8 r).
    for (int cell = CELL_FONT; cell < VN_CELL_COUNT; ++cell) {
        // Starting at CELL_FONT keeps this loop on the computed branch, past the last table row.
        OruSprite::CellDef d = VNCellDefOf(cell);
        // The mirrored field is not passed on here, which suits font cells because VNCellDefOf
        // sets it to 0 for them.
        gOruSprite->SetCell(d.cell, d.texture, d.texSize, d.x, d.y, d.w, d.h);
    }
}

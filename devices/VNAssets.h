// The game's fixed asset lists: which image file fills which texture slot
// and where every sprite cell lies on its texture. The image generator
// (tools/assetgen) draws into exactly these rectangles.
#pragma once

#include "devices/OruSprite.h"

enum {
    TEX_BG = 0,
    TEX_OP = 1,
    TEX_TIT = 2,
    TEX_CHR = 3,
    TEX_SYS = 4,
    TEX_COUNT = 5,
};

// First cell of each run; the drawing code adds the frame or variant.
enum {
    CELL_PANEL = 1,
    CELL_TITLE = 5,
    CELL_LOGO = 6,
    CELL_PLAYER = 7,
    CELL_HAIR = 23,
    CELL_ARM = 25,
    CELL_ANCHOR_HOOKED = 27,
    CELL_ANCHOR = 29,
    CELL_ANCHOR_RETRACT = 30,
    CELL_CHAIN = 31,
    CELL_PSHOT = 32,
    CELL_PMUZZLE = 33,
    CELL_PBLAST = 35,
    CELL_EMUZZLE = 39,
    CELL_ESHOT_BALL = 41,
    CELL_ESHOT_DIRECTED = 43,
    CELL_EBLAST_BALL = 45,
    CELL_EBLAST_DIRECTED = 49,
    CELL_BOMB = 53,
    CELL_FRAGMENT = 61,
    CELL_PIN = 62,
    CELL_HAKASE = 64,
    CELL_EXITEM = 82,
    CELL_AHIRU = 90,
    CELL_AHIRU2 = 92,
    CELL_CANNON = 99,
    CELL_SARU = 100,
    CELL_SARU_LOWER = 102,
    CELL_BOSS = 108,
    CELL_BOSS_BIT = 109,
    CELL_HUD_BAR = 110,
    CELL_SPLASH = 111,
    CELL_BACKGROUND = 115,
    CELL_WALL_INNER = 116,
    CELL_WALL_OUTER = 124,
    CELL_CLOUD = 140,
    CELL_FONT = 142,
};

enum {
    VN_CELL_TABLE_ROWS = 142,  // cells 0 to 141; the font follows
    VN_CELL_COUNT = 238,
    VN_FONT_TEX_SIZE = 128,
};

// Image file of each texture slot, relative to the working folder.
extern const char* const VNTextureFile[TEX_COUNT];

// Rows in cell order: row i defines cell i.
extern const OruSprite::CellDef VNCellTable[VN_CELL_TABLE_ROWS];

// The row of any cell 0 to 237: a table row, or the font glyph's (8 by 8 on
// TEX_SYS, 16 glyphs to a row).
OruSprite::CellDef VNCellDefOf(int cell);

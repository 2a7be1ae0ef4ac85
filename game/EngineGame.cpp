/*
 * Runs the playing scene, from the first rows of pins to the game-over table. Each Update moves
 * the game objects, then adds scenery, rows and enemy waves according to the depth, scroll speed
 * and enemy counts in VNWork, and last handles the phase. Waves, music and game over are small
 * state machines stepped from Update, so their timers count updates. Draw changes none of this
 * state, because the frame loop may skip it. Objects made here with new are not kept: they sit on
 * the layer lists, which the scene base empties at the end.
 */
#include "game/EngineGame.h"

#include "actors/VNBossMan.h"
#include "actors/VNHakase.h"
#include "actors/VNPin.h"
#include "actors/VNPlayer.h"
#include "actors/VNZakoCannon.h"
#include "actors/VNZakoGen.h"
#include "devices/OruAscii.h"
#include "devices/OruInput.h"
#include "devices/OruSprite.h"
#include "devices/OruWave.h"
#include "devices/Bgm.h"
#include "devices/VNAssets.h"
#include "engine/OruBehave.h"
#include "game/GameDefs.h"
#include "game/GameRandom.h"
#include "game/VNBGScroll.h"
#include "game/VNWork.h"

#include <algorithm>

namespace {

const unsigned int kWhite = 0xFFFFFFFFu;
const unsigned int kRankHighlight = 0xFF60FF80u;
// The rise goes both to the wall piece and to the accumulator in SpawnScenery, which adds an inner
// pair every 128 / 0.125 = 1024 updates and an outer pair every 64 / 0.25 = 256.
const float kInnerRise = 0.125f;
const float kOuterRise = 0.25f;

void innerWallPair(int cell, float y) {
    new VNBGScroll(cell, 96.0f, y, kInnerRise, 2.0f, 1.0f, 0.0f, LAYER_WALL_INNER);
    // Cell + 4 is the mirrored twin in the cell table: 120 shows the rectangle of 116 flipped.
    new VNBGScroll(cell + 4, 544.0f, y, kInnerRise, 2.0f, 1.0f, 0.0f, LAYER_WALL_INNER);
}

void outerWallPair(int cell, float y) {
    new VNBGScroll(cell, 32.0f, y, kOuterRise, 2.0f, 1.0f, 0.0f, LAYER_WALL_OUTER);
    // The eight outer cells come before their mirrored twins, so 124 pairs with 132.
    new VNBGScroll(cell + 8, 608.0f, y, kOuterRise, 2.0f, 1.0f, 0.0f, LAYER_WALL_OUTER);
}

// gOruAscii is shared, so all four settings are written before each print and nothing depends on
// the last caller.
void text(int column, int row, int scale, unsigned int color, const char* s) {
    OruAscii* a = gOruAscii;
    a->column = column;
    a->row = row;
    a->scale = scale;
    a->color = color;
    a->Print(s);
}

void value(int column, int row, unsigned int color, int v, const char* format) {
    OruAscii* a = gOruAscii;
    a->column = column;
    a->row = row;
    a->scale = 2;
    a->color = color;
    a->PrintValue(v, format);
}

}  // namespace

EngineGame::EngineGame()
    : phase(PHASE_PLAY),
      lastPhase(-1),
      step(GAMEOVER_START),
      stepTimer(0),
      innerWallAcc(0.0f),
      outerWallAcc(0.0f),
      cloudAcc(128.0f),
      innerWallCell(CELL_WALL_INNER),
      outerWallCell(CELL_WALL_OUTER),
      rowAcc(0.0f),
      waveState(WAVE_WAIT_ZAKO),
      waveCount(0),
      waveTimer(0),
      musicState(MUSIC_START),
      musicTimer(0),
      lettersShown(0),
      rowsShown(0),
      rank(-1),
      blink(0) {
    new VNPlayer();
    const OCVector hakaseAt(320.0f, 430.0f, 0.0f);
    new VNHakase(&hakaseAt);
    // Three rows 96 apart, the spacing SpawnRows goes on with; later rows also enter at 488.
    SpawnRow(ROW_FIVE, 296.0f);
    SpawnRow(ROW_THREE, 392.0f);
    SpawnRow(ROW_TWO, 488.0f);
    // The starting walls read, top down, as the continuation the spawner makes below.
    const int innerCells[5] = {119, 118, 117, 116, 119};
    for (int i = 0; i < 5; ++i) innerWallPair(innerCells[i], 544.0f - 128.0f * i);
    const int outerCells[9] = {131, 130, 129, 128, 127, 126, 125, 124, 131};
    for (int i = 0; i < 9; ++i) outerWallPair(outerCells[i], 512.0f - 64.0f * i);
}

void EngineGame::Update() {
    VNWork* w = VNWork::Instance();
    // Replay covers the object update alone, so the button test below reads live input during a
    // demo.
    if (w->demo) gOruInput->oimUseReplay = true;
    OruEngine::oeUpdateAll();
    gOruInput->oimUseReplay = false;
    SpawnScenery();
    SpawnRows();
    if (w->depth >= 1) UpdateWaves();
    UpdateMusic();
    w->Scroll();
    w->itemWait -= 1;
    // UpdateGameOver first runs in the update after playing ends, and this reset makes it begin at
    // GAMEOVER_START.
    if (phase != lastPhase) {
        lastPhase = phase;
        step = GAMEOVER_START;
    }
    if (phase == PHASE_PLAY) {
        if (w->demo && (gOruInput->oiGetTrigger() & OI_BUTTON1)) {
            bgmStop();
            OruWave::owPlay(SE_PI);
            OruEngine::oemNextScene = SCENE_TITLE;
        }
        if (!w->playing) phase = PHASE_GAMEOVER;
    } else {
        UpdateGameOver();
    }
}

void EngineGame::PostUpdate() { OruEngine::oePostUpdateAll(); }

void EngineGame::Collide() { OruEngine::oeJudgeDamage(); }

void EngineGame::UpdateGameOver() {
    VNWork* w = VNWork::Instance();
    switch (step) {
    case GAMEOVER_START:
        w->EndGame();
        if (!w->demo) rank = w->scoreTable.Insert(w->score, uint32_t(w->depth));
        bgmStop();
        // A demo enters no score and keeps rank at -1, so it gets the second tune.
        bgmPlay(rank >= 0 && rank <= 9 ? "snd/c70_4.ogg" : "snd/c70_3.ogg", false);
        stepTimer = 0;
        step = GAMEOVER_LETTERS;
        // Running on counts this update too: the first letter comes on the twelfth update, this
        // one included.
        [[fallthrough]];
    case GAMEOVER_LETTERS:
        stepTimer += 1;
        if (stepTimer >= 12) {
            OruWave::owPlay(SE_GOVER);
            stepTimer = 0;
            lettersShown += 1;
            if (lettersShown >= 8) step = GAMEOVER_PAUSE;
        }
        break;
    case GAMEOVER_PAUSE:
        stepTimer += 1;
        if (stepTimer >= 16) {
            stepTimer = 0;
            blink = 0;
            step = GAMEOVER_TABLE;
        }
        break;
    case GAMEOVER_TABLE:
        blink += 1;
        stepTimer += 1;
        if (stepTimer >= 2) {
            stepTimer = 0;
            rowsShown += 1;
            // The row is counted before the test, so an empty table also gets past this step;
            // DrawGameOver checks table.count for itself.
            if (!(rowsShown < w->scoreTable.count)) step = GAMEOVER_WAIT;
        }
        break;
    case GAMEOVER_WAIT:
        blink += 1;
        // blink has been counting since the table step: twenty rows at two updates each use up 40
        // of the 360.
        if ((gOruInput->oiGetTrigger() & OI_BUTTON1) || blink >= 360) {
            OruWave::owPlay(SE_PI);
            OruEngine::oemNextScene = SCENE_OPENING;
        }
        break;
    }
}

void EngineGame::Flush() {
    gOruSprite->Flush2D();
    gOruSprite->Clear2D();
}

// Paints back to front, one flushed group after another: background and walls, items, the layers
// from boss bit to enemy shot with the HUD bar, and text last.
void EngineGame::Draw() {
    gOruSprite->Put2D(CELL_BACKGROUND, 320.0f, 240.0f, 0.0f, 2.0f, 2.0f, kWhite);
    OruBehave::DrawLayer(LAYER_WALL_INNER);
    OruBehave::DrawLayer(LAYER_WALL_OUTER);
    Flush();
    OruBehave::DrawLayer(LAYER_ITEM);
    Flush();
    for (int layer = LAYER_BOSS_BIT; layer <= LAYER_ENEMY_SHOT; ++layer) OruBehave::DrawLayer(layer);
    for (int i = 0; i < 10; ++i) gOruSprite->Put2D(CELL_HUD_BAR, 32.0f + 64.0f * i, 464.0f, 0.0f, 2.0f, 2.0f, kWhite);
    Flush();
    DrawHud();
    if (phase == PHASE_GAMEOVER) DrawGameOver();
    Flush();
}

void EngineGame::DrawHud() {
    VNWork* w = VNWork::Instance();
    value(1, 0, kWhite, w->countEX, "EX:%04d");
    value(8, 0, kWhite, w->nextEX, "/%04d");
    text(1, 1, 2, kWhite, "LIFE:");
    // Five marks to a line: i = 7 lands at column 8, row 2.
    for (int i = 0; i < w->lives; ++i) text(6 + i % 5, 1 + i / 5, 2, kWhite, "#");
    value(16, 0, kWhite, int(w->score), "SC:%07d");
    value(30, 0, kWhite, w->depth, "DEP:%4dm");
}

void EngineGame::DrawGameOver() {
    static const char* const letters[8] = {"G", "A", "M", "E", "O", "V", "E", "R"};
    for (int j = 0; j < lettersShown && j < 8; ++j) text(6 + 2 * j, 4, 3, kWhite, letters[j]);
    const VNScoreTable& table = VNWork::Instance()->scoreTable;
    for (int j = 0; j < rowsShown && j < table.count; ++j) {
        // Bit 2 of blink flips every 4 updates; a rank of -1 matches no row.
        unsigned int color = (j == rank && ((blink >> 2) & 1)) ? kRankHighlight : kWhite;
        // Two columns of ten: j = 12 gives row 14, level with j = 2.
        int row = j < 10 ? 10 + 2 * j : 2 * j - 10;
        int column = j < 10 ? 2 : 22;
        value(column, row, color, j + 1, "%2d");
        value(column + 3, row, color, int(table.entries[j].score), "%07d");
        value(column + 11, row, color, int(table.entries[j].depth), "%4dm");
    }
}

void EngineGame::SpawnScenery() {
    innerWallAcc = innerWallAcc + kInnerRise;
    if (innerWallAcc >= 128.0f) {
        innerWallPair(innerWallCell, 544.0f);
        innerWallAcc = innerWallAcc - 128.0f;
        innerWallCell += 1;
        if (innerWallCell > 119) innerWallCell = CELL_WALL_INNER;
    }
    outerWallAcc = outerWallAcc + kOuterRise;
    if (outerWallAcc >= 64.0f) {
        outerWallPair(outerWallCell, 512.0f);
        outerWallAcc = outerWallAcc - 64.0f;
        outerWallCell += 1;
        if (outerWallCell > 131) outerWallCell = CELL_WALL_OUTER;
    }
    // cloudAcc starts at 128, so the very first update already makes a pair.
    cloudAcc = cloudAcc + 1.0f;
    if (cloudAcc >= 128.0f) {
        int r = GameRandom::next();
        // For r from 0 to 32767, x runs from -320 to just under 320, with the twin 640 further
        // right: r = 24576 gives 160 and 800.
        float x = (float(r) / 16384.0f - 1.0f) * 320.0f;
        new VNBGScroll(CELL_CLOUD, x, 672.0f, 1.0f, 4.0f, 0.75f, 1.0f / 512.0f, LAYER_FRONT);
        new VNBGScroll(CELL_CLOUD, x + 640.0f, 672.0f, 1.0f, 4.0f, 0.75f, 1.0f / 512.0f, LAYER_FRONT);
        cloudAcc = cloudAcc - 128.0f;
    }
}

void EngineGame::SpawnRows() {
    rowAcc = rowAcc + VNWork::Instance()->scrollSpeed;
    if (rowAcc > 96.0f) {
        // Splits the range into three equal shares: r = 20000 gives 1.83, so type 1.
        int type = int(float(GameRandom::next()) / 32768.0f * 3.0f);
        SpawnRow(type, 488.0f);
        // The overshoot is dropped, unlike in SpawnScenery: 97.5 restarts at 0, not at 1.5.
        rowAcc = 0.0f;
    }
}

void EngineGame::SpawnRow(int type, float y) {
    static const float five[] = {120, 220, 320, 420, 520};
    static const float three[] = {120, 320, 520};
    static const float two[] = {220, 420};
    const float* xs;
    int n;
    switch (type) {
    case ROW_FIVE: xs = five; n = 5; break;
    case ROW_THREE: xs = three; n = 3; break;
    case ROW_TWO: xs = two; n = 2; break;
    default: return;
    }
    VNWork* w = VNWork::Instance();
    int d = w->depth;
    // p is the chance that a place gets a cannon instead of a pin. Without a boss, depth 40 gives
    // 0.1 and the cap of 0.2 is reached at 80; with a boss and a negative waveTimer, the cap of
    // 0.1 is reached at 50.
    float p;
    if (d < 10) {
        p = 0.0f;
    } else if (w->bossCount == 0) {
        p = std::min(float(d) * 0.0025f, 0.2f);
    } else if (waveTimer < 0) {
        p = std::min(float(d) * 0.002f, 0.1f);
    } else {
        // The boss has just arrived: no cannons until its count-down runs out.
        p = 0.0f;
    }
    for (int i = 0; i < n; ++i) {
        // Drawn even when p is 0, so a row type takes the same number of draws here at any depth;
        // skipping some would shift the numbers later calls get.
        int r = GameRandom::next();
        OCVector at(xs[i], y, 0.0f);
        if (float(r) / 32768.0f >= p)
            new VNPin(&at);
        else
            new VNZakoCannon(&at);
    }
}

void EngineGame::UpdateWaves() {
    VNWork* w = VNWork::Instance();
    int d = w->depth;
    switch (waveState) {
    case WAVE_WAIT_ZAKO:
        // The allowed leftovers grow with depth: at 70, up to 70 / 32 + 1 = 3 may remain when the
        // next wave starts.
        if (w->zakoCount <= std::min(d / 32 + 1, 8)) waveState = WAVE_START;
        break;
    case WAVE_START: {
        if (w->genCount != 0) break;
        // Below depth 8 kind 0 is the sole choice, from 8 to 15 there are two, from 16 on three.
        int kinds = std::min(d / 8 + 1, 3);
        int kind = int(float(GameRandom::next()) / 32768.0f * float(kinds));
        // Depth 50 gives 50 / 24 + 3 = 5, which ZAKO_SARU halves to 2, rounding down.
        int total = std::min(d / 24 + 3, 12);
        if (kind == ZAKO_SARU) total = total / 2;
        new VNZakoGen(kind, total);
        waveState = WAVE_WAIT_GEN;
        break;
    }
    case WAVE_WAIT_GEN:
        if (w->genCount != 0) break;
        waveCount += 1;
        if (waveCount < 8) {
            waveState = WAVE_WAIT_ZAKO;
        } else {
            waveTimer = 300;
            waveCount = 0;
            waveState = WAVE_BOSS_DELAY;
        }
        break;
    case WAVE_BOSS_DELAY:
        waveTimer -= 1;
        if (waveTimer <= 0) {
            new VNBossMan();
            waveTimer = 1800;
            waveState = WAVE_BOSS_FIGHT;
        }
        break;
    case WAVE_BOSS_FIGHT:
        // The timer does not end the fight. It passes below zero after 1800 updates, and SpawnRow
        // takes the negative value as leave to place cannons again while bossCount is above 0.
        waveTimer -= 1;
        if (w->bossCount > 0) break;
        waveTimer = 240;
        waveState = WAVE_BOSS_REST;
        break;
    case WAVE_BOSS_REST:
        waveTimer -= 1;
        if (waveTimer <= 0) waveState = WAVE_WAIT_ZAKO;
        break;
    }
}

void EngineGame::UpdateMusic() {
    switch (musicState) {
    case MUSIC_START:
        bgmPlay("snd/c70_1.ogg", true);
        musicState = MUSIC_WAIT_DEPTH;
        break;
    case MUSIC_WAIT_DEPTH:
        if (VNWork::Instance()->depth >= 100) {
            bgmFadeOut(2500);
            musicTimer = 300;
            musicState = MUSIC_FADE;
        }
        break;
    // Holds the second tune back for 300 updates; MUSIC_DONE then lands in the default case, so
    // the change happens once.
    case MUSIC_FADE:
        musicTimer -= 1;
        if (musicTimer <= 0) {
            bgmPlay("snd/c70_2.ogg", true);
            musicState = MUSIC_DONE;
        }
        break;
    default:
        break;
    }
}

// The game scene: runs a live game or the demo, its scenery, pin rows,
// waves and music, the HUD and the game-over sequence.
#pragma once

#include "engine/OruEngine.h"

// Declares the scene that runs play, with the per-frame hooks it overrides and the state it
// carries from one frame to the next. The enums give names to plain int values, and separate state
// and timer fields let waves, music and the phases each keep their own position.
enum { PHASE_PLAY = 0, PHASE_GAMEOVER = 1 };
enum { GAMEOVER_START = 0, GAMEOVER_LETTERS = 1, GAMEOVER_PAUSE = 2, GAMEOVER_TABLE = 3, GAMEOVER_WAIT = 4 };
enum { ROW_FIVE = 0, ROW_THREE = 1, ROW_TWO = 2 };
// The numbers have a gap: adding 1 to WAVE_WAIT_GEN gives 3, which has no name here, so move to
// WAVE_BOSS_DELAY by name.
enum {
    WAVE_WAIT_ZAKO = 0,
    WAVE_START = 1,
    WAVE_WAIT_GEN = 2,
    WAVE_BOSS_DELAY = 5,
    WAVE_BOSS_FIGHT = 6,
    WAVE_BOSS_REST = 7,
};
enum { MUSIC_START = 0, MUSIC_WAIT_DEPTH = 1, MUSIC_FADE = 2, MUSIC_DONE = 3 };

class EngineGame : public VNEngine {
public:
    EngineGame();
    ~EngineGame() override = default;
    void Update() override;
    void PostUpdate() override;
    void Collide() override;
    void Draw() override;

    void UpdateGameOver();
    void SpawnScenery();
    void SpawnRows();
    void SpawnRow(int type, float y);
    void UpdateWaves();
    void UpdateMusic();

    int phase;
    int lastPhase;
    int step;
    int stepTimer;
    float innerWallAcc;
    float outerWallAcc;
    float cloudAcc;
    int innerWallCell;
    int outerWallCell;
    float rowAcc;
    int waveState;
    int waveCount;
    int waveTimer;
    int musicState;
    int musicTimer;
    int lettersShown;
    int rowsShown;
    int rank;
    int blink;

private:
    void DrawHud();
    void DrawGameOver();
    static void Flush();
};

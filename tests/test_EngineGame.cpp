/*
 * Runs the whole program frame by frame through Program and checks the game scene: its starting
 * objects, row and wave spawning, music, game over, demo, score texts and drawn pixels. A test
 * sets fields of the VNWork singleton or the scene by hand, runs frames or calls one scene method,
 * then reads the results from the layer lists, the recorded sound calls or the draws. Frame
 * numbers matter throughout: startGame returns with game frame 0 already run, so one more
 * p.frame() is game frame 1. The random state and the layer lists are global, so expected draws
 * and counts depend on what ran before in the same test.
 */
#include "game/EngineGame.h"

#include "actors/VNBossMan.h"
#include "actors/VNPin.h"
#include "actors/VNZakoCannon.h"
#include "actors/VNZakoAhiru.h"
#include "actors/VNZakoGen.h"
#include "devices/OruAscii.h"
#include "devices/OruInput.h"
#include "devices/OruSprite.h"
#include "engine/OFFile.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"
#include "game/GameRandom.h"
#include "game/VNBGScroll.h"
#include "game/VNWork.h"
#include "support/Draws.h"
#include "support/Program.h"
#include "support/TextReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <tuple>

namespace {

// Null when another scene is current, so the tests that use the result unchecked must have started
// a game and not left it yet.
EngineGame* game() { return dynamic_cast<EngineGame*>(OruEngine::oemScene); }

// Copies the pointers in list order, skipping objects of other classes on the layer. Callers rely
// on that order: an object created later has a higher index than the ones counted before it. The
// pointers are a snapshot and dangle once their object is deleted.
template <class T>
std::vector<T*> objects(int layer) {
    std::vector<T*> v;
    for (OruBehave* o = OruBehave::Head(layer); o; o = o->Next())
        if (auto* t = dynamic_cast<T*>(o)) v.push_back(t);
    return v;
}

// Ends the waves' generators as their last spawns would.
void endGenerators() {
    // The vector is built once before the loop, so deleting a generator does not disturb the walk.
    // Each deletion also lowers genCount, which lets the next UpdateWaves count the wave.
    for (VNZakoGen* z : objects<VNZakoGen>(LAYER_GENERATOR)) delete z;
}

// A recorded call begins with its frame number, so a match checks both the call and the exact
// frame it was made in.
bool musicCall(const Program& p, const std::string& call) {
    return std::find(p.music.calls.begin(), p.music.calls.end(), call) != p.music.calls.end();
}

TEST(EngineGame, StartingWorld) {
    Program p;
    p.frame();
    VNWork::Instance()->StartGame(false);
    // Taken after StartGame and before the scene exists, so it is the state from which the scene's
    // constructor draws.
    uint32_t seeded = GameRandom::state;
    OruEngine::oemNextScene = SCENE_GAME;
    p.frame();
    // The scene's constructor runs at the start of the next frame: check it before its first update.
    OruEngine::oeDeleteScene();
    // The frame above has already built one game scene and used up its draws. Putting the state
    // back lets the second construction start from the same point.
    GameRandom::state = seeded;
    OruEngine::oemNextScene = SCENE_GAME;
    OruEngine::oeCreateScene();
    EngineGame* g = game();
    ASSERT_NE(g, nullptr);
    uint32_t afterTen = seeded;
    // The generator's step repeated by hand; uint32_t wraps modulo 2^32, as the sequence needs.
    for (int i = 0; i < 10; ++i) afterTen = afterTen * 22695477u + 1u;
    EXPECT_EQ(GameRandom::state, afterTen);  // ten draws: five, three and two points

    std::vector<std::tuple<float, float>> pins;
    for (VNPin* pin : objects<VNPin>(LAYER_PIN)) pins.emplace_back(pin->pos.x, pin->pos.y);
    // Rows of five, three and two points lie 96 pixels apart, at 296, 392 and 488. The order is
    // that of creation, so a change in the spawning order fails here too.
    EXPECT_EQ(pins, (std::vector<std::tuple<float, float>>{{120, 296}, {220, 296}, {320, 296}, {420, 296},
                                                           {520, 296}, {120, 392}, {320, 392}, {520, 392},
                                                           {220, 488}, {420, 488}}));
    std::vector<std::tuple<int, float, float>> inner, outer;
    for (VNBGScroll* w : objects<VNBGScroll>(LAYER_WALL_INNER)) inner.emplace_back(w->cell, w->pos.x, w->pos.y);
    for (VNBGScroll* w : objects<VNBGScroll>(LAYER_WALL_OUTER)) outer.emplace_back(w->cell, w->pos.x, w->pos.y);
    // Left and right pieces alternate, a right cell being its left one plus 4. Going up in steps
    // of 128 pixels the left cells run 119, 118, 117, 116 and wrap to 119.
    EXPECT_EQ(inner, (std::vector<std::tuple<int, float, float>>{
                         {119, 96, 544}, {123, 544, 544}, {118, 96, 416}, {122, 544, 416}, {117, 96, 288},
                         {121, 544, 288}, {116, 96, 160}, {120, 544, 160}, {119, 96, 32}, {123, 544, 32}}));
    ASSERT_EQ(outer.size(), 18u);
    // Eight cells counted down from 131 to 124, then wrapping to 131 for the ninth pair, at y 0.
    // The right wall uses the same cells plus 8, 64 pixels apart going up.
    const int outerCells[9] = {131, 130, 129, 128, 127, 126, 125, 124, 131};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(outer[2 * i], std::make_tuple(outerCells[i], 32.0f, 512.0f - 64.0f * i));
        EXPECT_EQ(outer[2 * i + 1], std::make_tuple(outerCells[i] + 8, 608.0f, 512.0f - 64.0f * i));
    }
    for (auto* w : objects<VNBGScroll>(LAYER_WALL_INNER)) EXPECT_EQ(w->rise, 0.125f);
    // At a quarter pixel per frame a 64-pixel piece takes 256 frames to clear its own height,
    // which is the interval at which a new outer pair is due.
    for (auto* w : objects<VNBGScroll>(LAYER_WALL_OUTER)) EXPECT_EQ(w->rise, 0.25f);
}

TEST(EngineGame, APinRowEvery193FramesAndTheWallsContinue) {
    Program p;
    p.startGame(false);
    // The exact comparison is intended: a pin is at 488 only in the frame that creates it, since
    // it has moved on by the next one. So a row is counted once, and the two starting pins at 488
    // no longer count in frame 1.
    auto rowAt488 = [] {
        int n = 0;
        for (VNPin* pin : objects<VNPin>(LAYER_PIN))
            if (pin->pos.y == 488.0f) ++n;
        return n;
    };
    std::vector<int> rowFrames;
    for (int frame = 1; frame < 600; ++frame) {
        p.frame();
        int n = rowAt488();
        if (n) {
            rowFrames.push_back(frame);
            EXPECT_TRUE(n == 5 || n == 3 || n == 2) << n;
        }
    }
    // The 193rd update is game frame 192, then every 193.
    EXPECT_EQ(rowFrames, (std::vector<int>{192, 385, 578}));
    // A new outer pair every 256 frames continues the cells 124, 125, ...
    std::vector<int> lowOuter;
    // By frame 599 a starting piece from y 512 has risen about 150 pixels, to about 362. The limit
    // of 400 therefore leaves only the pieces added during the run.
    for (auto* w : objects<VNBGScroll>(LAYER_WALL_OUTER))
        if (w->pos.x == 32.0f && w->pos.y > 400.0f) lowOuter.push_back(w->cell);
    EXPECT_EQ(lowOuter, (std::vector<int>{124, 125}));
    // Inner pieces are 128 pixels high and rise 0.125 per frame, so the first new pair would come
    // after 1024 frames. The counter still holds its first cell, while the outer one has moved
    // past 124 and 125.
    EXPECT_EQ(game()->innerWallCell, 116);
    EXPECT_EQ(game()->outerWallCell, 126);
}

// Calls SpawnRow directly with a chosen random number and checks both sides of the limit between
// cannon and pin. Read as fractions of 32768, the limits are 2.5% at depth 10 (819.2) and 20% at
// depth 200 (6553.6). With a boss alive there are no cannons until waveTimer is below zero, then
// half the chance: 10%, or 3276.8.
TEST(EngineGame, CannonChanceByDepth) {
    Program p;
    p.startGame(false);
    EngineGame* g = game();
    VNWork* w = VNWork::Instance();
    struct Case {
        int depth;
        int bosses;
        int waveTimer;
        int r;
        bool pin;
    };
    const Case cases[] = {
        {9, 0, 0, 0, true},       {10, 0, 0, 818, false},   {10, 0, 0, 820, true},
        {200, 0, 0, 6553, false}, {200, 0, 0, 6554, true},  {200, 1, -1, 3276, false},
        {200, 1, -1, 3277, true}, {200, 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        w->depth = c.depth;
        w->bossCount = c.bosses;
        g->waveTimer = c.waveTimer;
        size_t before = objects<VNPin>(LAYER_PIN).size();
        size_t cannonsBefore = objects<VNZakoCannon>(LAYER_ENEMY).size();
        // Must come right before SpawnRow, because this number goes to the first draw made after
        // it.
        primeNext(c.r);
        g->SpawnRow(ROW_TWO, 300.0f);
        // The second point draws its own number: count only the first.
        auto pins = objects<VNPin>(LAYER_PIN);
        auto cannons = objects<VNZakoCannon>(LAYER_ENEMY);
        // New pins follow the old ones, so index before is the first new pin if there is one. The
        // x test is needed because that pin may belong to the second point, at 420, when the first
        // became a cannon.
        bool first = pins.size() > before && pins[before]->pos.x == 220.0f;
        EXPECT_EQ(first, c.pin) << "depth " << c.depth << " r " << c.r;
        bool cannonFirst = cannons.size() > cannonsBefore && cannons[cannonsBefore]->pos.x == 220.0f;
        EXPECT_EQ(cannonFirst, !c.pin);  // every other point is a cannon's, in the row's place
        // Whatever the second point draws, each of the two points gives exactly one object, so the
        // sum grows by two.
        EXPECT_EQ(pins.size() + cannons.size(), before + cannonsBefore + 2);
        if (cannonFirst) {
            EXPECT_EQ(cannons[cannonsBefore]->pos.y, 300.0f);
        }
    }
    w->bossCount = 0;
    size_t before = objects<VNPin>(LAYER_PIN).size();
    uint32_t s = GameRandom::state;
    g->SpawnRow(7, 300.0f);  // not a row type: nothing, and no draw
    EXPECT_EQ(objects<VNPin>(LAYER_PIN).size(), before);
    EXPECT_EQ(GameRandom::state, s);
}

// Steps the scheduler by hand through a full cycle: eight waves, the delay, the boss and the rest.
// No frames run, so generators spawn nothing and the enemy count changes only where the test sets
// it.
TEST(EngineGame, WaveAndBossScheduler) {
    Program p;
    p.startGame(false);
    EngineGame* g = game();
    VNWork* w = VNWork::Instance();
    w->depth = 40;  // limit 2 small enemies, 3 kinds, total 4
    // One above the limit of 2 keeps the scheduler waiting; exactly 2 lets it go on.
    w->zakoCount = 3;
    g->UpdateWaves();
    EXPECT_EQ(g->waveState, WAVE_WAIT_ZAKO);
    w->zakoCount = 2;
    g->UpdateWaves();
    EXPECT_EQ(g->waveState, WAVE_START);
    w->genCount = 1;  // a generator still alive blocks the start
    uint32_t s = GameRandom::state;
    g->UpdateWaves();
    EXPECT_EQ(g->waveState, WAVE_START);
    EXPECT_EQ(GameRandom::state, s);
    w->genCount = 0;
    // The draw is scaled to the number of kinds: 32767 * 3 / 32768 is just under 3, which gives
    // index 2. Half of the total of 4 then makes a wave of 2.
    primeNext(32767);  // the last of the three kinds: half the total
    g->UpdateWaves();
    EXPECT_EQ(g->waveState, WAVE_WAIT_GEN);
    auto gens = objects<VNZakoGen>(LAYER_GENERATOR);
    ASSERT_EQ(gens.size(), 1u);
    EXPECT_EQ(gens[0]->kind, ZAKO_SARU);
    EXPECT_EQ(gens[0]->total, 2);
    EXPECT_EQ(w->genCount, 1);  // the generator's own count blocks the counting
    g->UpdateWaves();
    EXPECT_EQ(g->waveCount, 0);
    endGenerators();
    // Each pass ends one wave and starts the next in three updates: count the finished wave, find
    // few enough enemies, create a generator. With the generator made before the loop, seven
    // passes count seven waves and leave the eighth just ended.
    for (int wave = 1; wave <= 7; ++wave) {
        g->UpdateWaves();
        EXPECT_EQ(g->waveCount, wave);
        EXPECT_EQ(g->waveState, WAVE_WAIT_ZAKO);
        g->UpdateWaves();
        g->UpdateWaves();
        EXPECT_EQ(g->waveState, WAVE_WAIT_GEN);
        EXPECT_EQ(objects<VNZakoGen>(LAYER_GENERATOR).size(), 1u);
        endGenerators();
    }
    // Counts the eighth wave, which leads to the boss delay instead of another wave and sets the
    // count back to zero.
    g->UpdateWaves();
    EXPECT_EQ(g->waveState, WAVE_BOSS_DELAY);
    EXPECT_EQ(g->waveCount, 0);
    EXPECT_EQ(g->waveTimer, 300);
    // 299 updates bring the delay from 300 to 1; the one after the checks brings it to zero and
    // creates the boss.
    for (int i = 0; i < 299; ++i) g->UpdateWaves();
    EXPECT_EQ(g->waveState, WAVE_BOSS_DELAY);
    EXPECT_EQ(w->bossCount, 0);
    g->UpdateWaves();
    EXPECT_EQ(g->waveState, WAVE_BOSS_FIGHT);
    EXPECT_EQ(g->waveTimer, 1800);
    auto bosses = objects<VNBossMan>(LAYER_ENEMY);
    ASSERT_EQ(bosses.size(), 1u);
    EXPECT_EQ(w->bossCount, 1);
    // 1801 updates take the timer from 1800 through zero to -1, the state in which SpawnRow allows
    // cannons again at half the chance.
    for (int i = 0; i < 1801; ++i) g->UpdateWaves();
    EXPECT_EQ(g->waveTimer, -1);  // counts on below zero while the boss lives
    // The boss lowers bossCount as it is destroyed, and that count, not the timer, is what ends
    // the fight.
    delete bosses[0];
    EXPECT_EQ(w->bossCount, 0);
    g->UpdateWaves();
    EXPECT_EQ(g->waveState, WAVE_BOSS_REST);
    // The rest lasts 240 updates: 239 leave the state as it is and the next returns to waiting for
    // few enough enemies.
    for (int i = 0; i < 239; ++i) g->UpdateWaves();
    EXPECT_EQ(g->waveState, WAVE_BOSS_REST);
    g->UpdateWaves();
    EXPECT_EQ(g->waveState, WAVE_WAIT_ZAKO);
}

TEST(EngineGame, WavesWaitForTheFirstMetre) {
    Program p;
    p.startGame(false);
    // Game frame 0 ran in startGame, so these 126 frames end at game frame 126, one short of the
    // first metre.
    for (int i = 1; i < 127; ++i) p.frame();
    EXPECT_EQ(VNWork::Instance()->depth, 0);
    EXPECT_EQ(game()->waveState, WAVE_WAIT_ZAKO);
    p.frame();  // game frame 127, the 128th update: 1 m; the scheduler runs from the next update on
    EXPECT_EQ(VNWork::Instance()->depth, 1);
    p.frame();
    EXPECT_EQ(game()->waveState, WAVE_START);
}

// The second case ends the game while the first tune is fading. The change to the second tune
// keeps its own count and still comes 300 frames after the fade began, replacing the jingle.
TEST(EngineGame, MusicChangesAtOneHundredMetresAlsoDuringGameOver) {
    for (bool gameOverSoon : {false, true}) {
        Program p;
        mkdir("rep", 0755);
        p.startGame(false);
        int f0 = p.frameNo;  // game frame 0: the first tune
        EXPECT_TRUE(musicCall(p, std::to_string(f0) + " load snd/c70_1.ogg"));
        // Set between frames, so the next update sees 100 metres and starts the fade in that same
        // frame.
        VNWork::Instance()->depth = 100;
        p.frame();
        int fade = p.frameNo;
        EXPECT_TRUE(musicCall(p, std::to_string(fade) + " fade 1.000000 0 2500"));
        if (gameOverSoon) {
            VNWork::Instance()->playing = false;
            p.frame();  // the phase changes...
            p.frame();  // ...and the sequence starts with its jingle
            EXPECT_TRUE(musicCall(p, std::to_string(p.frameNo) + " load snd/c70_3.ogg"));
        }
        while (p.frameNo < fade + 300) p.frame();
        EXPECT_TRUE(musicCall(p, std::to_string(fade + 300) + " load snd/c70_2.ogg"));
        EXPECT_TRUE(musicCall(p, std::to_string(fade + 300) + " loop 65535"));
        EXPECT_EQ(game()->musicState, MUSIC_DONE);
    }
}

// Runs a game into its game-over sequence; returns the frame of GAMEOVER_START.
int toGameOver(Program& p, bool demo, uint32_t score) {
    mkdir("rep", 0755);
    // One 4-byte word is read per game frame, so 400 zero bytes are 100 frames without a key, more
    // than the frames run before game over.
    if (demo) writeFile("rep/demo.rep", std::string(400, '\0'));
    p.startGame(demo);
    for (int i = 0; i < 10; ++i) p.frame();
    // Set only now, just before the game ends, so that the ten frames of play cannot change the
    // score that gets ranked.
    VNWork::Instance()->score = score;
    VNWork::Instance()->depth = 7;
    VNWork::Instance()->playing = false;
    // Two frames are needed: this one only changes the phase, and the next runs the first step of
    // the sequence, whose number is returned as the origin of the timelines.
    p.frame();
    EXPECT_EQ(game()->phase, PHASE_GAMEOVER);
    p.frame();
    return p.frameNo;
}

// Offsets count from the first frame of the sequence. Eight letters come 12 frames apart, 11 + 7 *
// 12 = 95, then twenty table rows 2 frames apart, 113 + 19 * 2 = 151.
TEST(EngineGame, GameOverTimeline) {
    Program p;
    int f0 = toGameOver(p, false, 0);
    EXPECT_EQ(game()->rank, -1);  // 0 points rank nowhere on the default table
    EXPECT_TRUE(musicCall(p, std::to_string(f0) + " load snd/c70_3.ogg"));
    EXPECT_TRUE(musicCall(p, std::to_string(f0) + " loop 0"));
    std::vector<int> rowsAt;
    int lastRows = 0;
    p.hold(KEY_BUTTON1);  // pressed before the table is complete: ignored
    for (int i = 0; i < 151; ++i) {
        p.frame();
        // Releases and presses the button in turn, so a new press arrives in every odd frame, the
        // last in frame 151 as the final row appears. One long hold would give a single press and
        // prove much less.
        p.hold(i % 2 ? uint32_t(KEY_BUTTON1) : 0u);
        if (game()->rowsShown != lastRows) rowsAt.push_back(p.frameNo - f0);
        lastRows = game()->rowsShown;
    }
    std::vector<int> letters;
    for (int f : p.effects.framesOf(SE_GOVER)) letters.push_back(f - f0);
    EXPECT_EQ(letters, (std::vector<int>{11, 23, 35, 47, 59, 71, 83, 95}));
    ASSERT_EQ(rowsAt.size(), 20u);
    EXPECT_EQ(rowsAt.front(), 113);
    EXPECT_EQ(rowsAt.back(), 151);
    EXPECT_EQ(game()->step, GAMEOVER_WAIT);
    EXPECT_EQ(OruEngine::oemNextScene, SCENE_GAME);
    // An accepted press plays this sound, so its absence shows that none of the presses above was
    // taken.
    EXPECT_TRUE(p.effects.framesOf(SE_PI).empty());
    p.hold(0);
    EXPECT_EQ(p.runUntilSceneChange(400) - f0, 471);  // no press: the blink counter reaches 360
    EXPECT_EQ(OruEngine::oemNextScene, SCENE_OPENING);
    EXPECT_EQ(p.effects.framesOf(SE_PI), std::vector<int>{f0 + 471});
}

TEST(EngineGame, ANewPressInTheWaitLeavesAtOnce) {
    Program p;
    int f0 = toGameOver(p, false, 0);
    while (p.frameNo < f0 + 160) p.frame();
    // The button was up in all frames before, so this counts as a new press; frame 160 is past
    // 151, when the table is complete.
    p.hold(KEY_BUTTON1);
    p.frame();
    EXPECT_EQ(OruEngine::oemNextScene, SCENE_OPENING);
}

// The default scores fall from 20000 to 1000 in steps of 1000. 10500 comes after 11000 at index 9
// and takes rank 10, while 11500 takes rank 9, the last to get the better jingle. A score equal to
// an entry goes in front of it: 1000 takes rank 19.
TEST(EngineGame, RanksChooseTheJingleAndTheBlinkingRow) {
    struct Case {
        uint32_t score;
        int rank;
        const char* tune;
        int column;
    };
    const Case cases[] = {{25000, 0, "snd/c70_4.ogg", 2}, {10500, 10, "snd/c70_3.ogg", 22},
                          {11500, 9, "snd/c70_4.ogg", 2}, {1000, 19, "snd/c70_3.ogg", 22}};
    for (const Case& c : cases) {
        // Declared before the Program that is given its address, so it is destroyed after it.
        fake::Direct3D d3d;
        Program p(true, &d3d);
        int f0 = toGameOver(p, false, c.score);
        EXPECT_EQ(game()->rank, c.rank) << c.score;
        EXPECT_TRUE(musicCall(p, std::to_string(f0) + " load " + c.tune)) << c.score;
        EXPECT_EQ(VNWork::Instance()->scoreTable.entries[c.rank].score, c.score);
        while (game()->step != GAMEOVER_WAIT) p.frame();
        while (((game()->blink >> 2) & 1) == 0) p.frame();
        // The loop above stops with bit 2 of blink set, as it is for 4 to 7 in every eight values,
        // when the row has its highlight colour. Draws from this index on belong to the one frame
        // drawn next.
        size_t from = d3d.device.draws.size();
        p.frame(true);
        auto grid = readGrid(d3d.device, from);
        // Ranks 0 to 9 fill the left column and 10 to 19 the right, both on text rows 10 to 28:
        // rank 9 gives 10 + 18 and rank 19 gives 38 - 10, both 28.
        int row = c.rank < 10 ? 10 + 2 * c.rank : 2 * c.rank - 10;
        char buf[16];
        snprintf(buf, sizeof buf, "%07u", c.score);
        // The score starts three characters into the line, after the two-digit place and a space.
        EXPECT_EQ(textAt(grid, 2, row, c.column + 3, 7), buf);
        EXPECT_EQ((grid[{2, row, c.column + 3}].color), 0xFF60FF80u) << c.score;
        int other = c.rank == 0 ? 1 : 0;
        int otherRow = 10 + 2 * other;
        EXPECT_EQ((grid[{2, otherRow, 5}].color), 0xFFFFFFFFu);
    }
}

TEST(EngineGame, ADemoGameOverSavesNothingAndRanksNothing) {
    Program p;
    // 50000 would take first place in a live game, so the rank of -1 comes from the demo alone.
    int f0 = toGameOver(p, true, 50000);
    EXPECT_EQ(game()->rank, -1);
    EXPECT_TRUE(musicCall(p, std::to_string(f0) + " load snd/c70_3.ogg"));
    EXPECT_EQ(VNWork::Instance()->scoreTable.entries[0].score, 20000u);
    OFfileList reps;
    // The underscore in the pattern keeps rep/demo.rep, which toGameOver wrote, out of the list.
    EXPECT_EQ(ofFileList("rep/*_*.rep", reps), 0);  // no replay saved
    EXPECT_EQ(p.runUntilSceneChange(600) - f0, 471);
    EXPECT_EQ(OruEngine::oemNextScene, SCENE_OPENING);
}

TEST(EngineGame, ALiveGameOverSavesItsReplay) {
    Program p;
    // Game frame 0, ten frames of play, the phase change and the first step of the sequence make
    // 13 frames, so 13 words or 52 bytes.
    toGameOver(p, false, 0);
    OFfileList reps;
    ofFileList("rep/*_*.rep", reps);  // saved replays are named by the time of day
    ASSERT_EQ(reps.size(), 1u);
    // One word per game frame, from game frame 0 to the frame of the game-over start.
    EXPECT_EQ(readFile("rep/" + reps[0]).size(), size_t(13) * 4);
}

TEST(EngineGame, DemoAbortOnlyByALivePress) {
    Program p;
    mkdir("rep", 0755);
    std::string held;
    // The length of 4 is needed: without it the string would end at the first zero byte and each
    // word would be one byte long.
    for (int i = 0; i < 100; ++i) held += std::string("\x01\0\0\0", 4);  // the replay holds button 1 throughout
    writeFile("rep/demo.rep", held);
    p.startGame(true);
    for (int i = 0; i < 50; ++i) p.frame();
    // The button in the replay has been down for all these frames without ending the demo; only
    // the live key below does.
    EXPECT_EQ(OruEngine::oemNextScene, SCENE_GAME);
    p.hold(KEY_BUTTON1);
    p.frame();
    EXPECT_EQ(OruEngine::oemNextScene, SCENE_TITLE);
    EXPECT_EQ(p.effects.framesOf(SE_PI), std::vector<int>{p.frameNo});
    EXPECT_TRUE(musicCall(p, std::to_string(p.frameNo) + " stop"));
    p.frame();
    EXPECT_EQ(OruEngine::oemSceneId, SCENE_TITLE);
}

TEST(EngineGame, HudTexts) {
    for (int lives : {0, 20}) {
        fake::Direct3D d3d;
        Program p(true, &d3d);
        p.startGame(false);
        VNWork* w = VNWork::Instance();
        w->lives = lives;
        w->countEX = 12;
        w->score = 345;
        w->depth = 7;
        size_t from = d3d.device.draws.size();
        p.frame(true);
        auto grid = readGrid(d3d.device, from);
        EXPECT_EQ(textAt(grid, 2, 0, 1, 7), "EX:0012");
        EXPECT_EQ(textAt(grid, 2, 0, 8, 5), "/0050");
        EXPECT_EQ(textAt(grid, 2, 1, 1, 5), "LIFE:");
        EXPECT_EQ(textAt(grid, 2, 0, 16, 10), "SC:0000345");
        EXPECT_EQ(textAt(grid, 2, 0, 30, 9), "DEP:   7m");
        std::string marks;
        // Five marks to a row, starting at column 6 right after the label. 20 lives fill four rows
        // and leave the fifth blank.
        for (int row = 1; row <= 5; ++row) marks += textAt(grid, 2, row, 6, 5) + "|";
        EXPECT_EQ(marks, lives == 0 ? "     |     |     |     |     |" : "#####|#####|#####|#####|     |");
        EXPECT_EQ((grid[{2, 0, 1}].color), 0xFFFFFFFFu);
    }
}

TEST(EngineGame, ItemWaitKeepsFalling) {
    Program p;
    p.startGame(false);
    for (int i = 0; i < 9; ++i) p.frame();
    // Game frame 0 and the nine above make ten updates, one down in each: the counter is not held
    // at zero.
    EXPECT_EQ(VNWork::Instance()->itemWait, -10);
}

TEST(SceneScreens, GameAndGameOverAsDrawn) {
    Program p;
    mkdir("rep", 0755);
    p.startGame(false);
    for (int i = 0; i < 300; ++i) p.frame();
    p.frame(true);
    auto shaft = p.screenshot("game");
    // The background and walls fill the screen; the HUD bar lies along the bottom.
    int dark = 0;
    for (uint32_t px : shaft) dark += (px & 0xFFFFFF) == 0;
    // Fewer than 3072 black pixels, one percent of the screen; a gap in the background or walls
    // would exceed that.
    EXPECT_LT(dark, 640 * 480 / 100);
    VNWork::Instance()->playing = false;
    while (game()->step != GAMEOVER_WAIT) p.frame();
    p.frame(true);
    std::vector<uint32_t> over = p.screenshot("gameover");
    ASSERT_EQ(game()->rank, -1);  // no row blinks: all white

    // What the screen must show on top of the shaft: GAME OVER in 24-pixel
    // letters, evenly spaced along text row 4, and the default table in two
    // columns of ten, in 16-pixel text. Drawn alone on two clear colours,
    // the pixels where both agree are the opaque parts of the glyphs; the
    // game-over screen must show exactly those there.
    auto texts = [] {
        // Uses the same text object as the game, so the texts must be drawn after the screenshot
        // of the game-over screen has been taken.
        gOruAscii->color = 0xFFFFFFFF;
        gOruAscii->scale = 3;
        for (int j = 0; j < 8; ++j) {
            gOruAscii->column = 6 + 2 * j;
            gOruAscii->row = 4;
            gOruAscii->Print(std::string(1, "GAMEOVER"[j]).c_str());
        }
        gOruAscii->scale = 2;
        for (int j = 0; j < 20; ++j) {
            char line[32];
            snprintf(line, sizeof line, "%2d %07d %4dm", j + 1, (20 - j) * 1000, 20 - j);
            gOruAscii->column = j < 10 ? 2 : 22;
            gOruAscii->row = j < 10 ? 10 + 2 * j : 2 * j - 10;
            gOruAscii->Print(line);
        }
    };
    std::vector<uint32_t> onBlack = drawnAlone(0xFF000000, texts), onWhite = drawnAlone(0xFFFFFFFF, texts);
    ASSERT_EQ(over.size(), onBlack.size());
    ASSERT_EQ(over.size(), onWhite.size());
    int glyph = 0, wrong = 0, letterGlyph = 0;
    for (size_t i = 0; i < over.size(); ++i) {
        // A pixel that differs between the two lets the clear colour through, so it is not a
        // glyph's and the shaft may show there.
        if ((onBlack[i] & 0xFFFFFF) != (onWhite[i] & 0xFFFFFF)) continue;
        ++glyph;
        // Letters of scale 3 are 24 pixels high, so text row 4 covers pixel rows 96 to 119.
        letterGlyph += i / 640 >= 96 && i / 640 < 120;
        wrong += (over[i] & 0xFFFFFF) != (onBlack[i] & 0xFFFFFF);
    }
    // Without these minimums the test would pass with no text at all, as no pixel would agree and
    // none could be wrong.
    EXPECT_GT(letterGlyph, 8 * 100);
    EXPECT_GT(glyph, 20 * 13 * 30);
    EXPECT_EQ(wrong, 0);
}

}  // namespace

namespace {

TEST(EngineGame, EnemiesAndTheBossOnScreen) {
    Program p;
    p.startGame(false);
    VNWork* w = VNWork::Instance();
    w->depth = 120;  // deeper colours and more bits
    p.frame(true);
    std::vector<uint32_t> empty = p.screenshot("before_enemies");
    // A new object enters its layer's list by itself, so the pointers need not be kept; objects()
    // finds them later.
    new VNZakoAhiru(OCVector(160, 416, 0));
    new VNZakoAhiru2(OCVector(480, 416, 0));
    new VNZakoSaru(320);
    OCVector at(220, 300, 0);
    new VNZakoCannon(&at);
    // All 100 frames update the game, but only the last is drawn, for the screenshot.
    for (int i = 0; i < 100; ++i) p.frame(i == 99);
    std::vector<uint32_t> wave = p.screenshot("enemy_wave");
    VNZakoSaru* saru = objects<VNZakoSaru>(LAYER_ENEMY)[0];
    // Index of the pixel at the enemy's position in a 640-wide image; it must be on the screen or
    // the index is wrong.
    size_t at0 = size_t(saru->pos.y) * 640 + size_t(saru->pos.x);
    EXPECT_NE(wave[at0], empty[at0]);
    for (int layer : {LAYER_GENERATOR, LAYER_ITEM, LAYER_ENEMY, LAYER_ENEMY_SHOT})  // the boss alone
        while (OruBehave* o = OruBehave::Head(layer)) delete o;
    new VNBossMan();
    for (int i = 0; i < 420; ++i) p.frame(i == 419);
    std::vector<uint32_t> boss = p.screenshot("boss");
    VNBossMan* b = objects<VNBossMan>(LAYER_ENEMY)[0];
    size_t c = size_t(b->grip->pos.y) * 640 + size_t(b->grip->pos.x);
    EXPECT_NE(boss[c], empty[c]);
    // The number of bits depends on the depth, so 33 holds for the 120 metres set above.
    EXPECT_EQ(objects<VNBossBit>(LAYER_BOSS_BIT).size(), 33u);
}

}  // namespace

/*
 * Checks the game's shared record: its starting values, scoring, scrolling by depth, and the items
 * that add up to extra lives. The first group of tests uses a record as constructed, without
 * starting a game. The second starts a game first, which needs the global input object in place,
 * and uses a spy to note the frame in which a sound is played.
 */
#include "game/VNWork.h"

#include "devices/OruInput.h"
#include "game/GameRandom.h"
#include "support/EffectSpy.h"
#include "support/TestUtil.h"

namespace {

class VNWorkTest : public ::testing::Test {
protected:
    // Declared before work, so it is created first and destroyed last: the score table inside work
    // uses a file in the current directory.
    TempDir dir;
    VNWork work;
};

TEST_F(VNWorkTest, PublishedForItsLifetimeAndCleared) {
    EXPECT_EQ(VNWork::Instance(), &work);
    EXPECT_EQ(work.lives, 0);
    EXPECT_EQ(work.nextEX, 0);
    EXPECT_FLOAT_EQ(work.scrollSpeed, 0.5f);
    EXPECT_TRUE(work.playerFree);
    EXPECT_TRUE(work.playing);
    EXPECT_FALSE(work.gameOver);
    EXPECT_EQ(work.clearColor, 0u);
    EXPECT_EQ(work.scoreTable.count, 20);
}

TEST_F(VNWorkTest, ScoreFactorByDepthAndTheCap) {
    struct Case {
        int depth;
        uint32_t before;
        int points;
        int gained;
        uint32_t after;
    };
    // Points are multiplied by 1 + depth / 10 in whole numbers: at depth 25 the factor is 3, so
    // 150 points become 450. The score stops at 9999999, but the return value is the full gain:
    // from 9999950, 100 points still return 100.
    const Case cases[] = {
        {9, 0, 10, 10, 10},         {10, 0, 10, 20, 20},           {25, 0, 150, 450, 450},
        {9990, 0, 1, 1000, 1000},   {9999, 0, 1, 1000, 1000},      {0, 9999950, 100, 100, 9999999},
        {0, 9999999, 10, 10, 9999999}, {0, 9999899, 100, 100, 9999999},
    };
    for (const Case& c : cases) {
        work.depth = c.depth;
        work.score = c.before;
        EXPECT_EQ(work.AddScore(c.points), c.gained) << c.depth << "m " << c.points;
        EXPECT_EQ(work.score, c.after) << c.depth << "m " << c.points;
    }
}

TEST_F(VNWorkTest, OneMetreEvery128FramesUntilTheEnd) {
    // At 0.5 a frame, 128 frames add up to the 64 units that make one metre.
    work.scrollSpeed = 0.5f;
    for (int frame = 1; frame <= 127; ++frame) work.Scroll();
    EXPECT_EQ(work.depth, 0);
    work.Scroll();
    EXPECT_EQ(work.depth, 1);  // the 128th frame
    EXPECT_LT(work.scrollAcc, 64.0f);
    work.depth = 9999;
    for (int i = 0; i < 200; ++i) work.Scroll();
    EXPECT_EQ(work.depth, 9999);
    work.depth = 5;
    work.gameOver = true;
    for (int i = 0; i < 300; ++i) work.Scroll();
    EXPECT_EQ(work.depth, 5);
}

}  // namespace

namespace {

class VNWorkEXTest : public ::testing::Test {
protected:
    void SetUp() override {
        // StartGame writes to the input object, so the pointer must be set before it is called.
        gOruInput = &input;
        // The spy gets the address of the frame counter, so nextFrame changes the frame it records
        // for later sounds.
        spy.install(&frame);
        work.StartGame(false);
    }
    void TearDown() override {
        spy.uninstall();
        gOruInput = nullptr;
    }
    // One game frame: the scene counts the item cooldown down.
    void nextFrame() {
        ++frame;
        work.itemWait -= 1;
    }
    TempDir dir;
    OruInput input{nullptr};
    VNWork work;
    EffectSpy spy;
    int frame = 0;
};

TEST_F(VNWorkEXTest, ItemSoundAtMostOnceInThreeFrames) {
    work.AddEX();
    work.AddEX();  // same frame
    nextFrame();
    work.AddEX();
    nextFrame();
    work.AddEX();
    nextFrame();
    work.AddEX();  // the third frame after the sound
    // The calls fall in frames 0, 0, 1, 2 and 3. Those made during the cooldown are silent but
    // still count as items.
    EXPECT_EQ(spy.framesOf(SE_ITEM), (std::vector<int>{0, 3}));
    EXPECT_EQ(work.countEX, 5);
}

TEST_F(VNWorkEXTest, ExtendThresholdsAndTheCapOfTwentyLives) {
    std::vector<int> thresholds;
    for (int extend = 0; extend < 16; ++extend) {
        thresholds.push_back(work.nextEX);
        // Copied before the loop because the last item needed raises nextEX to the next threshold.
        int need = work.nextEX;
        for (int i = 0; i < need; ++i) work.AddEX();
        EXPECT_EQ(work.countEX, 0);
    }
    // Each threshold is one and a half times the one before, rounded down, so 75 leads to 112.
    // After 9679 the result would be 14518, and the limit of 9999 takes over.
    EXPECT_EQ(thresholds, (std::vector<int>{50, 75, 112, 168, 252, 378, 567, 850, 1275, 1912, 2868, 4302, 6453,
                                            9679, 9999, 9999}));
    EXPECT_EQ(work.lives, 19);  // 3 + 16
    EXPECT_TRUE(spy.framesOf(SE_1UP).empty());  // below the cap an extend makes no sound of its own
    // This extend takes her from 19 to 20 lives and is still silent. The next one finds the lives
    // full, empties the item count and plays SE_1UP instead.
    for (int i = 0; i < 9999; ++i) work.AddEX();
    EXPECT_EQ(work.lives, 20);
    EXPECT_TRUE(spy.framesOf(SE_1UP).empty());
    for (int i = 0; i < 9999; ++i) work.AddEX();
    EXPECT_EQ(work.lives, 20);
    EXPECT_EQ(work.countEX, 0);
    EXPECT_EQ(spy.framesOf(SE_1UP).size(), 1u);
}

TEST_F(VNWorkEXTest, NothingCountsAfterTheLastLife) {
    work.gameOver = true;
    work.AddEX();
    EXPECT_EQ(work.countEX, 0);
    EXPECT_EQ(spy.framesOf(SE_ITEM), std::vector<int>{0});  // the sound still plays
}

TEST_F(VNWorkEXTest, StartGameResetsTheRecordAndSeeds) {
    work.score = 5;
    work.depth = 40;
    work.zakoCount = 3;
    work.clearColor = 0x123;
    // A value other than zero, so the check below can tell that the ring position was reset.
    gOruInput->oimRingPos = 99;
    work.StartGame(false);
    EXPECT_EQ(work.score, 0u);
    EXPECT_EQ(work.depth, 0);
    EXPECT_EQ(work.nextEX, 50);
    EXPECT_EQ(work.lives, 3);
    EXPECT_EQ(work.zakoCount, 0);
    EXPECT_EQ(work.clearColor, 0x123u);  // kept
    EXPECT_TRUE(gOruInput->oimRecord);
    EXPECT_EQ(gOruInput->oimRingPos, 0u);
    EXPECT_EQ(GameRandom::next(), 31314);  // seeded with 920
}

}  // namespace

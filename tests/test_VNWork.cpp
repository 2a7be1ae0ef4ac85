#include "game/VNWork.h"

#include "support/TestUtil.h"

namespace {

class VNWorkTest : public ::testing::Test {
protected:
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

/*
 * Tests of the collectible items and of DropEXItems, which scatters them in rings around a point.
 * An item first bursts outwards for 8 updates and cannot be taken; then it rises while the heroine
 * hangs, or homes in on her once she is free. Taking one raises work.countEX and makes Update
 * return false. The tests steer this through work.playerPos, work.playerFree and work.gameOver,
 * and replay the random draws to predict a drop.
 */
#include "actors/VNEXItem.h"

#include "game/GameDefs.h"
#include "support/Debris.h"
#include "support/Draws.h"
#include "support/World.h"

#include <cmath>
#include <vector>

namespace {

class VNEXItemTest : public WorldTest {
protected:
    // Items come back in list order, which the tests use as the order of creation, ring after
    // ring.
    std::vector<VNEXItem*> items() {
        std::vector<VNEXItem*> v;
        for (OruBehave* o = OruBehave::Head(LAYER_ITEM); o; o = o->Next()) v.push_back(static_cast<VNEXItem*>(o));
        return v;
    }
};

TEST_F(VNEXItemTest, DropsGrowWithDepthInRingsOfEightMore) {
    struct Case {
        int depth, count;
        std::vector<int> rings;
    };
    // The count is multiplied by depth / 24 in whole numbers, but at least by 1: 47 still gives 3
    // items, 48 gives 6 and 72 gives 9. Ring k holds up to 8k and the last ring takes the rest, so
    // at depth 100 the 16 become 64, split 8 + 16 + 24 + 16.
    for (const Case& c : {Case{0, 3, {3}}, Case{47, 3, {3}}, Case{48, 3, {6}}, Case{71, 3, {6}}, Case{72, 3, {8, 1}},
                          Case{0, 9, {8, 1}}, Case{100, 16, {8, 16, 24, 16}}}) {
        SCOPED_TRACE(testing::Message() << c.depth << " m, " << c.count);
        work.depth = c.depth;
        const OCVector p(300, 200, 0);
        uint32_t before = GameRandom::state;
        DrawTable t(before);
        DropEXItems(&p, c.count);
        std::vector<VNEXItem*> v = items();
        size_t total = 0;
        for (int n : c.rings) total += size_t(n);
        ASSERT_EQ(v.size(), total);
        // One draw for each item's cell and one for each ring's angle: 9 items in two rings take
        // 11.
        EXPECT_EQ(drawsBetween(before, GameRandom::state), int(total + c.rings.size()));
        // Each ring's angle, then the cells of its items, before the next ring.
        debris::expectItems(t, p, int(total));
        size_t i = 0;
        for (size_t ring = 1; ring <= c.rings.size(); ++ring)
            for (int k = 0; k < c.rings[ring - 1]; ++k, ++i) {
                OCVector d = v[i]->pos - p;
                // Both the distance and the speed grow with the ring number: ring 2 starts 32 px
                // out and moves at 2.
                EXPECT_NEAR(std::sqrt(ocDot(d, d)), 16.0f * ring, 1e-3f);
                EXPECT_NEAR(std::sqrt(ocDot(v[i]->vel, v[i]->vel)), float(ring), 1e-5f);
                EXPECT_GE(v[i]->cell, CELL_EXITEM);
                // The drawn cell is one of eight in a row.
                EXPECT_LE(v[i]->cell, CELL_EXITEM + 7);
                EXPECT_EQ(v[i]->state, EXITEM_BURST);
            }
        OruBehave::DeleteAll();
    }
}

TEST_F(VNEXItemTest, ARingStartsAtItsDrawnAngleAndSpreadsEvenly) {
    const OCVector p(300, 200, 0);
    primeNext(8192);  // -pi/2: the first item to the right of the point
    DropEXItems(&p, 3);
    std::vector<VNEXItem*> v = items();
    ASSERT_EQ(v.size(), 3u);
    const float start = (8192.0f / 16384.0f - 1.0f) * 3.1415927f;
    for (int i = 0; i < 3; ++i) {
        // Three items stand a third of a turn apart, counted from the drawn angle.
        float a = start + float(i) * (6.2831855f / 3.0f);
        EXPECT_NEAR(v[i]->pos.x, 300.0f - 16.0f * std::sin(a), 1e-3f);
        EXPECT_NEAR(v[i]->pos.y, 200.0f + 16.0f * std::cos(a), 1e-3f);
    }
    EXPECT_NEAR(v[0]->pos.x, 316.0f, 1e-3f);
}

TEST_F(VNEXItemTest, CollectedOnlyAfterTheBurstAndNeverDuringTheDeathSequence) {
    for (bool gameOver : {false, true}) {
        SCOPED_TRACE(gameOver);
        // Both passes share one work object, so the counter has to start again from zero.
        work.countEX = 0;
        work.gameOver = gameOver;
        work.playerPos = OCVector(100, 100, 0);
        const OCVector zero(0, 0, 0);
        VNEXItem* item = new VNEXItem(&work.playerPos, &zero);  // right on her
        // Seven updates pass with the item lying on the heroine, and still it must not become
        // collectible.
        for (int i = 1; i < 8; ++i) {
            ASSERT_TRUE(item->Update()) << i;
            EXPECT_FALSE(item->collectible);
        }
        EXPECT_EQ(item->pos.y, 100.0f);  // a stopped shot's item stays put for its burst
        // With gameOver set, Update returns true here: the item remains and the counter stays at
        // 0.
        EXPECT_EQ(item->Update(), gameOver);  // the 8th burst frame ends it and it is collected at once
        EXPECT_EQ(work.countEX, gameOver ? 0 : 1);
        OruBehave::DeleteAll();
    }
}

// The distance is measured after the item's own move. From x 88 the 12 px homing step ends at 100,
// leaving exactly dx to the heroine: 47.99 collects, 48 does not.
TEST_F(VNEXItemTest, StrictlyNearerThanFortyEightPixels) {
    for (float dx : {47.99f, 48.0f}) {
        work.playerPos = OCVector(100 + dx, 100, 0);
        const OCVector at(100, 100, 0), zero(0, 0, 0);
        VNEXItem item(&at, &zero);
        // Setting the flag and the state by hand skips the burst, so that a single update decides
        // the case.
        item.collectible = true;
        item.state = EXITEM_HOME;
        item.pos = OCVector(100 - 12, 100, 0);  // the homing step brings it to (100, 100)
        EXPECT_EQ(item.Update(), dx == 48.0f) << dx;
    }
}

TEST_F(VNEXItemTest, RisesWhileSheHangsThenHomesForGood) {
    // playerFree false means that she hangs, and this makes the item rise when its burst is over.
    work.playerFree = false;
    work.playerPos = OCVector(320, 400, 0);
    const OCVector at(100, 0, 0), zero(0, 0, 0);
    VNEXItem* item = new VNEXItem(&at, &zero);
    for (int i = 0; i < 8; ++i) item->Update();
    ASSERT_EQ(item->state, EXITEM_RISE);
    EXPECT_TRUE(item->Update());
    // Rising moves it 0.5 px up per update. The burst left it at y 0, because its velocity was
    // zero.
    EXPECT_EQ(item->pos.y, -0.5f);
    work.playerFree = true;
    item->Update();  // still rises in the frame it turns
    EXPECT_EQ(item->state, EXITEM_HOME);
    EXPECT_EQ(item->pos.y, -1.0f);
    work.playerFree = false;  // she hangs again: it keeps homing and never leaves at the top
    OCVector before = item->pos;
    item->Update();
    OCVector step = item->pos - before;
    // A homing step is 12 px long whatever the distance. The next check compares slopes to show
    // that it points straight at the heroine.
    EXPECT_NEAR(std::sqrt(ocDot(step, step)), 12.0f, 1e-4f);
    EXPECT_NEAR(step.x / step.y, (320.0f - before.x) / (400.0f - before.y), 1e-4f);

    // playerFree is still false, so this second item rises from the end of its burst and is never
    // switched to homing.
    VNEXItem* riser = new VNEXItem(&at, &zero);
    for (int i = 0; i < 8; ++i) riser->Update();
    int frames = 0;
    while (riser->Update()) ++frames;  // gone once above -8
    EXPECT_EQ(frames, 16);  // -0.5 ... -8.0 stay (-8 is not below -8); -8.5 goes
    delete riser;
    delete item;
}

TEST_F(VNEXItemTest, PulseStartsAtTwoAndSwingsEveryTwentyFourFrames) {
    work.playerPos = OCVector(600, 400, 0);
    const OCVector at(100, 200, 0), zero(0, 0, 0);
    VNEXItem item(&at, &zero);
    EXPECT_EQ(drawn(&item)[0].scaleX, 1.0f);  // not yet updated
    // The first update sets the scale to the middle of the swing, 2.0, replacing the 1.0 it was
    // made with.
    item.Update();
    EXPECT_EQ(item.scale, 2.0f);
    float lo = 2.0f, hi = 2.0f;
    std::vector<float> scales;
    // 48 updates cover two full swings of 24, so both extremes, 0.25 either side of 2, are met and
    // each scale can be compared with the one 24 updates later.
    for (int i = 0; i < 48; ++i) {
        item.Update();
        scales.push_back(item.scale);
        lo = std::min(lo, item.scale);
        hi = std::max(hi, item.scale);
    }
    EXPECT_NEAR(lo, 1.75f, 1e-4f);
    EXPECT_NEAR(hi, 2.25f, 1e-4f);
    for (int i = 0; i < 24; ++i) EXPECT_NEAR(scales[i], scales[i + 24], 1e-4f);
    std::vector<OruSprite::Sprite2D> s = drawn(&item);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].scaleX, item.scale);
    EXPECT_EQ(s[0].angle, 0.0f);
}

}  // namespace

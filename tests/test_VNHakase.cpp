#include "actors/VNHakase.h"

#include "engine/OruBehave.h"
#include "devices/VNAssets.h"
#include "game/VNWork.h"
#include "support/TestUtil.h"

#include <algorithm>
#include <vector>

namespace {

class VNHakaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        OruBehave::ResetLists();
        work.playerPos = OCVector(320, 100, 0);
    }
    void TearDown() override { OruBehave::DeleteAll(); }
    VNHakase* make() {
        OCVector at(320, 430, 0);
        return new VNHakase(&at);
    }
    TempDir dir;
    VNWork work;
};

TEST_F(VNHakaseTest, WalkCycleFirstCellFourUpdatesThenFiveEach) {
    VNHakase* h = make();
    std::vector<int> cells;
    for (int i = 0; i < 95; ++i) {
        EXPECT_TRUE(h->Update());
        cells.push_back(h->cell);
    }
    for (int u = 1; u <= 4; ++u) EXPECT_EQ(cells[u - 1], CELL_HAKASE) << u;
    for (int u = 5; u <= 84; ++u) EXPECT_EQ(cells[u - 1], CELL_HAKASE + u / 5) << u;  // 65 .. 80
    for (int u = 85; u <= 89; ++u) EXPECT_EQ(cells[u - 1], CELL_HAKASE) << u;     // starts over, five updates
    EXPECT_EQ(cells[89], CELL_HAKASE + 1);
}

TEST_F(VNHakaseTest, TargetSweepsLeftFirstAndTurnsBeyondSixtyFourPixels) {
    VNHakase* h = make();
    float lo = 1e9f, hi = -1e9f;
    EXPECT_EQ(h->right, 0);
    for (int i = 0; i < 400; ++i) {
        h->Update();
        lo = std::min(lo, h->targetX);
        hi = std::max(hi, h->targetX);
    }
    EXPECT_EQ(lo, 254.0f);  // first past 320 - 64 going left
    EXPECT_EQ(hi, 386.0f);  // first past 320 + 64 going right
    EXPECT_EQ(work.hakasePos.x, h->pos.x);
}

TEST_F(VNHakaseTest, StompHandshakeAndReadiness) {
    VNHakase* h = make();
    for (int i = 0; i < 60; ++i) h->Update();
    EXPECT_TRUE(work.hakaseReady);
    work.hakaseStomped = true;
    h->Update();
    EXPECT_FALSE(work.hakaseStomped);  // cleared in the companion's next update
    EXPECT_GT(h->vel.y, 7.0f);
    bool sawLow = false;
    for (int i = 0; i < 120; ++i) {
        h->Update();
        EXPECT_EQ(work.hakaseReady, h->pos.y < 462.0f) << i;  // rest height 430 + 32
        if (h->pos.y >= 462.0f) sawLow = true;
    }
    EXPECT_TRUE(sawLow);  // knocked 32 px or more below its rest height
    EXPECT_TRUE(work.hakaseReady);  // and back up again
}

TEST_F(VNHakaseTest, ReadyOnlyAboveThirtyTwoPixelsBelowItsRestHeight) {
    for (auto [y, ready] : {std::pair<float, bool>{462.0f, false}, {461.99f, true}}) {
        VNHakase* h = make();
        h->pos.y = y;
        h->vel.y = 1.0f / 6.0f;  // the upward pull of this update takes it back to 0: y stays
        h->Update();
        ASSERT_EQ(h->pos.y, y);
        EXPECT_EQ(work.hakaseReady, ready) << y;
        delete h;
    }
}

TEST_F(VNHakaseTest, AtItsHoverPointItIsPushedDown) {
    // At construction the hover point, 430 + 4 sin 0, is exactly where it is.
    const float pull = 1.0f / 6.0f;
    const float step = pull - pull / 16.0f;  // one push, then the damping
    for (auto [y, down] : {std::pair<float, bool>{430.0f, true}, {430.01f, false}, {429.99f, true}}) {
        VNHakase* h = make();
        h->pos.y = y;
        h->Update();
        EXPECT_FLOAT_EQ(h->vel.y, down ? step : -step) << y;
        EXPECT_FLOAT_EQ(h->pos.y, y + (down ? step : -step)) << y;
        EXPECT_EQ(h->phase, 0.125f);
        delete h;
    }
}

}  // namespace

/*
 * Steps scrolling background pieces by hand to pin down when they are removed and in which order
 * an update fades, tests and moves them. The values are binary fractions, so the exact comparisons
 * hold without rounding.
 */
#include "game/VNBGScroll.h"

#include "game/GameDefs.h"

#include <gtest/gtest.h>

namespace {

class VNBGScrollTest : public ::testing::Test {
protected:
    void SetUp() override { OruBehave::ResetLists(); }
    void TearDown() override { OruBehave::DeleteAll(); }
    int updatesUntilGone(VNBGScroll* p) {
        int n = 0;
        const int layer = p->layer;  // p is gone after its last update
        // Compares only the pointer, since p may already be deleted. The count includes the update
        // that removes it.
        while (OruBehave::Head(layer) == p) {
            OruBehave::UpdateLayer(layer);
            ++n;
        }
        return n;
    }
};

TEST_F(VNBGScrollTest, CloudFadesToZeroThenLeavesBeforeMoving) {
    auto* c = new VNBGScroll(140, 10, 672, 1.0f, 4.0f, 0.75f, 1.0f / 512.0f, LAYER_FRONT);
    EXPECT_EQ(gdAlphaColor(c->alpha), 0xBFFFFFFFu);  // top byte 191
    // 0.75 / (1/512) = 384 updates bring alpha to exactly 0, which still counts as alive; y falls
    // from 672 to 288.
    for (int i = 0; i < 384; ++i) ASSERT_TRUE(c->Update()) << i;
    EXPECT_EQ(c->alpha, 0.0f);
    EXPECT_EQ(gdAlphaColor(c->alpha), 0x00FFFFFFu);
    EXPECT_EQ(c->pos.y, 288.0f);
    EXPECT_EQ(updatesUntilGone(c), 1);
}

TEST_F(VNBGScrollTest, WallLeavesOnceItStartsAboveMinusSixtyFour) {
    auto* w = new VNBGScroll(116, 96, -63.75f, 0.125f, 2.0f, 1.0f, 0.0f, LAYER_WALL_INNER);
    // -63.75, -63.875, -64.0 still move; -64.125 leaves.
    EXPECT_EQ(updatesUntilGone(w), 4);
}

TEST_F(VNBGScrollTest, TheFadeTestComesFirst) {
    // Both reasons to leave apply here; the changed alpha shows that the fade ran first.
    auto* p = new VNBGScroll(140, 0, -100, 1.0f, 4.0f, 0.0f, 0.5f, LAYER_FRONT);
    float y = p->pos.y;
    EXPECT_FALSE(p->Update());
    EXPECT_EQ(p->alpha, -0.5f);
    EXPECT_EQ(p->pos.y, y);
    delete p;
}

}  // namespace

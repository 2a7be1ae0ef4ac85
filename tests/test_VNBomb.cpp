/*
 * Checks explosions and what they throw out: puffs, fragments and splashes. The explosion test
 * copies the random state beforehand and replays the same draws, so both the number of draws and
 * the field each one feeds are fixed. The other tests step single objects through Update and
 * delete them by hand, because a false return only asks the caller to remove them.
 */
#include "actors/VNBomb.h"

#include "actors/VNSplash.h"
#include "game/GameDefs.h"
#include "support/Debris.h"
#include "support/World.h"

#include <cmath>

namespace {

class VNBombTest : public WorldTest {};

TEST_F(VNBombTest, ExplodeFeedsEachDrawToItsOwnField) {
    struct Case {
        float size;
        int n;
        int draws;
    };
    // The totals follow 2 + 17 * n, where 17 is one puff of 3 draws and two fragments of 7 each: n
    // = 3 gives 53. Size does not change the count.
    for (Case c : {Case{0.7f, 8, 138}, Case{2.0f, 8, 138}, Case{0.7f, 3, 53}, Case{1.0f, 1, 19}}) {
        SCOPED_TRACE(testing::Message() << c.size << " x " << c.n);
        DrawTable t(GameRandom::state);
        const OCVector p(320, 200, 0);
        Explode(p, c.size, c.n);
        // centre angle, ring base, three per ring puff, four per fragment and three in its constructor
        debris::expectExplosion(t, p, c.size, c.n);
        EXPECT_EQ(int(t.taken), c.draws);
        EXPECT_EQ(GameRandom::state, t.stateAfter());
        OruBehave::DeleteAll();
    }
}

TEST_F(VNBombTest, AFragmentSpinsForwardFromASignDrawOf16384) {
    for (auto [r, sign] : {std::pair<int, float>{16384, 1.0f}, {16383, -1.0f}}) {
        primeAfter(1, r);  // rotation first, then the sign
        VNFragment f(OCVector(100, 100, 0), OCVector(0, 0, 0), 1.0f);
        EXPECT_EQ(f.spin > 0.0f ? 1.0f : -1.0f, sign) << r;
    }
}

TEST_F(VNBombTest, ALatePuffWaitsInvisibleAndDriftsThenShowsEightCells) {
    // The -16 holds the puff back for 16 updates, but it drifts meanwhile: 16 * 0.125 = 2 px.
    VNBomb* b = new VNBomb(OCVector(100, 100, 0), OCVector(0.125f, 0, 0), 0.0f, 1.0f, -16);
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(b->Update());
        EXPECT_TRUE(drawn(b).empty());
    }
    EXPECT_TRUE(b->Update());  // the 16th update starts it
    EXPECT_EQ(drawn(b).size(), 1u);
    EXPECT_FLOAT_EQ(b->position.x, 102.0f);
    int updates = 0;
    while (b->Update()) ++updates;
    EXPECT_EQ(updates, 23);  // 24 frames shown counting the start update, removed in the next
    delete b;
}

TEST_F(VNBombTest, FragmentsBounceOffTheWallsAndSplashAtTheSurface) {
    VNFragment* f = new VNFragment(OCVector(-3, 100, 0), OCVector(-2, 0, 0), 1.5f);
    EXPECT_TRUE(f->Update());
    EXPECT_FLOAT_EQ(f->velocity.x, 2.0f - 2.0f / 64.0f);
    // The position is first put back on the wall at x 0, then moved by the reversed and damped
    // velocity.
    EXPECT_FLOAT_EQ(f->position.x, 0.0f + f->velocity.x);
    delete f;
    f = new VNFragment(OCVector(700, 440, 0), OCVector(5, 5, 0), 1.5f);
    EXPECT_FALSE(f->Update());  // below the surface: a splash, no move
    delete f;
    VNSplash* s = first<VNSplash>(LAYER_FRONT);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->position.x, 700.0f);
    // Measured from the surface at 432, not from the fragment's 440, and raised by 11 * scale =
    // 16.5.
    EXPECT_FLOAT_EQ(s->position.y, 432.0f - 16.5f);
    EXPECT_EQ(s->scale, 1.5f);
}

TEST_F(VNBombTest, SplashCellsAndLifetime) {
    VNSplash* s = new VNSplash(OCVector(320, 432, 0), 4.0f);
    EXPECT_EQ(s->position.y, 388.0f);
    std::vector<int> cells;
    while (s->Update()) cells.push_back(s->cell);
    delete s;
    ASSERT_EQ(cells.size(), 15u);  // the 16th update removes it
    EXPECT_EQ(cells[0], CELL_SPLASH);
    // The cell is the update count divided by 4, so the first cell shows for three updates only
    // and the fourth update, index 3, moves on.
    EXPECT_EQ(cells[2], CELL_SPLASH);
    EXPECT_EQ(cells[3], CELL_SPLASH + 1);
    EXPECT_EQ(cells[14], CELL_SPLASH + 3);
}

}  // namespace

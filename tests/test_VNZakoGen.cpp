/*
 * Checks where the generator puts each enemy, on which of its updates, and when it ends. The tests
 * prime the next random draw, drive the generator by whole frames or by direct Update calls, then
 * read the new enemy and the counters in work. Deleting all actors between cases lets first() find
 * the enemy of the current one.
 */
#include "actors/VNZakoGen.h"

#include "actors/VNZakoAhiru.h"
#include "game/GameDefs.h"
#include "support/Draws.h"
#include "support/World.h"

namespace {

class VNZakoGenTest : public WorldTest {};

TEST_F(VNZakoGenTest, TheSideDrawPicksTheWalkersEdge) {
    // The switch lies between 16384, which still gives the right edge at 656, and 16385, which
    // gives the left at -16.
    for (auto [r, x] : {std::pair<int, float>{16384, 656.0f}, {16385, -16.0f}, {0, 656.0f}, {32767, -16.0f}}) {
        primeNext(r);
        new VNZakoGen(ZAKO_AHIRU2, 1);
        EXPECT_EQ(work.genCount, 1);
        frame();  // spawns and goes in the same frame
        EXPECT_EQ(work.genCount, 0);
        EXPECT_EQ(count(LAYER_GENERATOR), 0);
        VNZakoAhiru2* a = first<VNZakoAhiru2>(LAYER_ENEMY);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->baseY, 416.0f);
        EXPECT_EQ(a->targetX, x + (x < 0 ? 2.0f : -2.0f)) << r;  // already updated once, in layer 5
        OruBehave::DeleteAll();
    }
}

TEST_F(VNZakoGenTest, AWaveSpawnsOnTheGeneratorsOwnUpdates) {
    struct Case {
        int kind, total;
        std::vector<int> updates;
    };
    for (const Case& c : {Case{ZAKO_AHIRU, 3, {1, 33, 65}}, Case{ZAKO_SARU, 2, {1, 129}}}) {
        VNZakoGen* g = new VNZakoGen(c.kind, c.total);
        std::vector<int> spawns;
        for (int i = 1; i <= 200; ++i) {
            int before = work.zakoCount;
            bool alive = g->Update();
            // The update that makes the last enemy returns false: three walkers 32 updates apart
            // end at 1 + 2 * 32 = 65.
            EXPECT_EQ(alive, i < c.updates.back()) << i;
            if (work.zakoCount > before) spawns.push_back(i);
            if (!alive) break;
        }
        EXPECT_EQ(spawns, c.updates);
        EXPECT_EQ(g->spawned, c.total);
        delete g;
        EXPECT_EQ(work.genCount, 0);
        OruBehave::DeleteAll();
    }
}

TEST_F(VNZakoGenTest, HoverersComeInAtADrawnXThenDrawTheirTarget) {
    for (auto [r, x] : {std::pair<int, float>{0, 80.0f}, {16384, 320.0f}}) {
        VNZakoGen* g = new VNZakoGen(ZAKO_SARU, 5);
        primeNext(r);
        uint32_t before = GameRandom::state;
        // Update is called directly, with no frame to move the enemy from where it was placed.
        g->Update();
        EXPECT_EQ(drawsBetween(before, GameRandom::state), 2);
        VNZakoSaru* s = first<VNZakoSaru>(LAYER_ENEMY);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->pos.x, x);
        EXPECT_EQ(s->pos.y, -64.0f);
        OruBehave::DeleteAll();
    }
    VNZakoGen* odd = new VNZakoGen(7, 3);  // not a kind: spawns nothing and stays
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(odd->Update());
    EXPECT_EQ(work.zakoCount, 0);
}

}  // namespace

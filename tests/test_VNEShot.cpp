/*
 * Tests of the enemy shot and the short-lived objects around it. A shot flies straight until it
 * leaves the screen bounds or is marked hit; a hit one is replaced by a VNEBlast in LAYER_SHOT,
 * which drifts on at half speed and turns into a VNEXItem in LAYER_ITEM when its animation ends.
 * Update returns false when an object is finished, and a test that calls it directly must delete
 * the object itself. The muzzle flash is tested on its own at the end.
 */
#include "actors/VNEShot.h"

#include "actors/VNAnchor.h"
#include "actors/VNEXItem.h"
#include "actors/VNPlayer.h"
#include "game/GameDefs.h"
#include "support/Draws.h"
#include "support/World.h"

#include <algorithm>
#include <cmath>

namespace {

class VNEShotTest : public WorldTest {};

const float kPi = 3.1415927f;

TEST_F(VNEShotTest, BoundsAreTestedBeforeTheMove) {
    struct Case {
        float x, y, angle, speed;
        bool alive;
    };
    // The bounds are inclusive: x from -8 to 648 and y from -8 to 488. In the first case the shot
    // starts inside at 647 and ends at 648.5, yet stays alive, because the check used the old
    // position. The second starts at 648.5 and is gone.
    for (Case c : {Case{647, 200, 3 * kPi / 2, 1.5f, true}, Case{648.5f, 200, 3 * kPi / 2, 1.5f, false},
                   Case{-8, 200, 0, 1, true}, Case{648, 200, 0, 1, true}, Case{300, -8, 0, 1, true},
                   Case{300, 488, 0, 1, true}, Case{-8.01f, 200, 0, 1, false}, Case{648.01f, 200, 0, 1, false},
                   Case{300, -8.01f, 0, 1, false}, Case{300, 488.01f, 0, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        VNEShot s(ESHOT_DIRECTED, OCVector(c.x, c.y, 0), c.angle, c.speed);
        OCVector start = s.position;
        EXPECT_EQ(s.Update(), c.alive);
        if (c.alive) {
            EXPECT_NEAR(ocDot(s.position - start, s.position - start), c.speed * c.speed, 1e-4f);
        }
        EXPECT_EQ(count(LAYER_SHOT), 0);  // leaving makes no burst
    }
    VNEShot s(ESHOT_DIRECTED, OCVector(647, 200, 0), 3 * kPi / 2, 1.5f);
    s.Update();
    EXPECT_NEAR(s.position.x, 648.5f, 1e-4f);
}

TEST_F(VNEShotTest, BallsDrawUnrotatedAndAnimateSlowerThanDirectedShots) {
    VNEShot ball(ESHOT_BALL, OCVector(100, 100, 0), 1.0f, 2.0f);
    VNEShot directed(ESHOT_DIRECTED, OCVector(100, 100, 0), 1.0f, 2.0f);
    // A ball has no direction to show, so its drawing angle is zeroed, while the directed shot
    // keeps 1.0.
    EXPECT_EQ(ball.angle, 0.0f);
    EXPECT_FLOAT_EQ(ball.velocity.x, -2.0f * std::sin(1.0f));  // the heading stays in the velocity
    EXPECT_EQ(ball.velocity.x, directed.velocity.x);
    EXPECT_EQ(ball.vel.y, ball.velocity.y);
    EXPECT_EQ(ball.radius, 4.0f);
    std::vector<int> balls, directs;
    // 17 updates cover one full cycle of the ball, 8 for each of its two cells, plus the first
    // step of the next. The directed shot changes cell every 2 updates.
    for (int i = 0; i < 17; ++i) {
        ball.Update();
        directed.Update();
        balls.push_back(ball.cell);
        directs.push_back(directed.cell);
    }
    EXPECT_EQ(balls, (std::vector<int>{41, 41, 41, 41, 41, 41, 41, 41, 42, 42, 42, 42, 42, 42, 42, 42, 41}));
    EXPECT_EQ(directs, (std::vector<int>{43, 43, 44, 44, 43, 43, 44, 44, 43, 43, 44, 44, 43, 43, 44, 44, 43}));
    EXPECT_EQ(drawn(&ball)[0].angle, 0.0f);
    EXPECT_EQ(drawn(&directed)[0].angle, 1.0f);
    EXPECT_EQ(drawn(&directed)[0].scaleX, 2.0f);
}

TEST_F(VNEShotTest, AStoppedShotBurstsWhereItWasHitAndEndsAsAnItem) {
    // Just off screen after its last move: the hit is read before the bounds.
    VNEShot* s = new VNEShot(ESHOT_DIRECTED, OCVector(300, 489, 0), 0.0f, 3.0f);
    s->hit = true;
    uint32_t before = GameRandom::state;
    EXPECT_FALSE(s->Update());
    delete s;
    EXPECT_EQ(drawsBetween(before, GameRandom::state), 1);  // the burst's angle
    VNEBlast* b = first<VNEBlast>(LAYER_SHOT);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->cell, CELL_EBLAST_DIRECTED);
    // Half of the shot's speed of 3. The position below is still 489, so the shot did not move
    // again before bursting.
    EXPECT_EQ(b->velocity.y, 1.5f);
    EXPECT_EQ(b->position.y, 489.0f);
    int updates = 0;
    std::vector<int> cells;
    while (count(LAYER_SHOT) && updates < 40) {
        frame();
        ++updates;
        // The burst is deleted in its last frame, so b may be read only while the layer still
        // holds something.
        if (count(LAYER_SHOT)) cells.push_back(b->cell);
    }
    // Four cells of 6 frames make 24. The last update removes the burst, so 23 cells are recorded:
    // 5 + 6 + 6 + 6.
    EXPECT_EQ(updates, 24);
    EXPECT_EQ(cells.front(), 49);
    EXPECT_EQ(cells.back(), 52);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 49), 5);  // the creation frame shows it once more
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 52), 6);
    VNEXItem* item = first<VNEXItem>(LAYER_ITEM);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(count(LAYER_ITEM), 1);
    EXPECT_FLOAT_EQ(item->pos.y, 489.0f + 34.5f);  // 23 moves at half of 3
    EXPECT_EQ(item->vel.y, 0.0f);
}

TEST_F(VNEShotTest, StoppedByTheHeroineAndHerWireInOneSweepItBurstsOnce) {
    VNPlayer* p = heroineAt(320, 200);
    frame(OI_BUTTON1);
    VNAnchor* a = first<VNAnchor>(LAYER_ANCHOR);
    ASSERT_NE(a, nullptr);
    // The end of the wire is where both the heroine and her wire can touch the shot. Its speed of
    // 0 keeps it there.
    OCVector at = a->links[ANCHOR_LINKS - 1]->point->point;
    VNEShot* s = new VNEShot(ESHOT_BALL, at, 0.0f, 0.0f);
    // The sweep is run by hand so that the hit flags can be checked before the next frame acts on
    // them.
    OruEngine::oeJudgeDamage();
    EXPECT_TRUE(s->hit);
    EXPECT_TRUE(p->hit);
    frame(OI_BUTTON1);
    // However many targets met the shot, it carries a single flag, so one burst and later one item
    // come out of it.
    EXPECT_EQ(count(LAYER_ENEMY_SHOT), 0);
    EXPECT_EQ(count(LAYER_SHOT), 1);
    VNEBlast* b = first<VNEBlast>(LAYER_SHOT);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->cell, CELL_EBLAST_BALL);
    for (int i = 0; i < 24; ++i) frame();
    EXPECT_EQ(count(LAYER_SHOT), 0);
    EXPECT_EQ(count(LAYER_ITEM), 1);
}

TEST_F(VNEShotTest, AMuzzleFlashShowsOneFrameThenTwo) {
    VNEMuzzle m(OCVector(10, 20, 0));
    // The list begins with the cell set at construction, so entry i is the cell after update i.
    // The fourth update returns false and adds nothing.
    std::vector<int> cells{m.cell};
    bool alive = true;
    int updates = 0;
    while (alive) {
        alive = m.Update();
        ++updates;
        if (alive) cells.push_back(m.cell);
    }
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(cells, (std::vector<int>{39, 39, 40, 40}));  // constructed, then after updates 1 to 3
    EXPECT_EQ(m.position.x, 10.0f);
}

}  // namespace

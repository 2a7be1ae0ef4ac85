/*
 * Checks two walking enemies, one of which also jumps, and a hovering one: their routes and
 * clocks, the cells they show, and how they are hit and die. HitTest only marks an enemy as hit;
 * the next Update takes the hit point and, on the last one, sets off the death and returns false.
 * Some tests let frame() drive the world, which also deletes enemies that have finished, while
 * others call Update themselves and then own the object. Random behaviour is checked by reading
 * the coming draws from a copy of the generator's state before the update.
 */
#include "actors/VNZakoAhiru.h"

#include "actors/VNBomb.h"
#include "actors/VNEShot.h"
#include "actors/VNEXItem.h"
#include "actors/VNPShot.h"
#include "devices/OruWave.h"
#include "game/GameDefs.h"
#include "support/Debris.h"
#include "support/Draws.h"
#include "support/World.h"

#include <cmath>

namespace {

class VNZakoTest : public SoundWorldTest {};

TEST_F(VNZakoTest, WalkersTakeTheirRouteFromTheSpawnSide) {
    // Exactly 320 still counts as the left side and gives route 10; anything to the right of it
    // starts on route 0.
    for (auto [x, route] : {std::pair<float, int>{320.0f, 10}, {320.5f, 0}, {-16.0f, 10}, {656.0f, 0}}) {
        VNZakoAhiru a(OCVector(x, 416, 0));
        VNZakoAhiru2 b(OCVector(x, 416, 0));
        EXPECT_EQ(a.route, route) << x;
        EXPECT_EQ(b.route, route) << x;
    }
}

TEST_F(VNZakoTest, AWalkerCrossesTwiceAndLeavesQuietly) {
    for (float x : {656.0f, -16.0f}) {
        SCOPED_TRACE(x);
        work.playerPos = OCVector(320, 100, 0);
        VNZakoAhiru* a = new VNZakoAhiru(OCVector(x, 416, 0));
        EXPECT_EQ(work.zakoCount, 1);
        float lo = 416, hi = 416, minX = x, maxX = x;
        int frames = 0;
        while (count(LAYER_ENEMY) && frames < 2000) {
            frame();
            ++frames;
            // The frame that empties the layer has deleted the walker, so the loop must stop
            // before it reads a again.
            if (!count(LAYER_ENEMY)) break;
            lo = std::min(lo, a->pos.y), hi = std::max(hi, a->pos.y);
            minX = std::min(minX, a->pos.x), maxX = std::max(maxX, a->pos.x);
        }
        EXPECT_LT(frames, 2000);
        EXPECT_EQ(work.zakoCount, 0);
        EXPECT_GE(lo, 414.0f);  // bobs about its spawn y, never rises with the scroll
        EXPECT_LE(hi, 418.0f);
        EXPECT_LT(minX, 100.0f);
        EXPECT_GT(maxX, 540.0f);
        EXPECT_EQ(work.score, 0u);
        EXPECT_EQ(count(LAYER_BOMB), 0);
        EXPECT_EQ(played(SE_BOMB), 0u);
        OruBehave::DeleteAll();
    }
}

// The route turns only once the target has passed its bound: at exactly
// 80 (or 560) after the step it walks on.
TEST_F(VNZakoTest, TheRouteTurnsStrictlyBeyondItsBounds) {
    struct Case {
        int route;
        float target;  // before the step of 2 px
        int after;
    };
    // Routes 0 and 11 step left and 1 and 10 step right, by 2 px. From 82 the target lands on 80
    // exactly and the route stays; from the next float below 82 it lands just under 80 and the
    // route moves on. 558 and 560 work the same way on the right.
    const Case cases[] = {
        {0, 82, 0},   {0, std::nextafter(82.0f, 0.0f), 1},     {0, std::nextafter(82.0f, 100.0f), 0},
        {11, 82, 11}, {11, std::nextafter(82.0f, 0.0f), 12},
        {1, 558, 1},  {1, std::nextafter(558.0f, 600.0f), 2},  {1, std::nextafter(558.0f, 0.0f), 1},
        {10, 558, 10}, {10, std::nextafter(558.0f, 600.0f), 11},
    };
    work.playerPos = OCVector(320, 100, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.route << " " << c.target);
        VNZakoAhiru a(OCVector(320, 416, 0));
        VNZakoAhiru2 b(OCVector(320, 416, 0));
        a.route = b.route = c.route;
        a.targetX = b.targetX = c.target;
        EXPECT_TRUE(a.Update());
        EXPECT_TRUE(b.Update());
        EXPECT_EQ(a.route, c.after);
        EXPECT_EQ(b.route, c.after);
    }
}

TEST_F(VNZakoTest, DeathExplodesDropsScoresAndSoundsInThatOrder) {
    struct Case {
        int kind;
        int points;
        float size;
        int hp;
    };
    for (Case c : {Case{0, 100, 0.7f, 3}, Case{1, 150, 0.7f, 3}, Case{2, 200, 1.0f, 4}}) {
        SCOPED_TRACE(c.kind);
        work.score = 0;
        work.depth = 0;
        OruBehave* e = c.kind == 0   ? static_cast<OruBehave*>(new VNZakoAhiru(OCVector(300, 416, 0)))
                       : c.kind == 1 ? static_cast<OruBehave*>(new VNZakoAhiru2(OCVector(300, 416, 0)))
                                     : static_cast<OruBehave*>(new VNZakoSaru(300));
        // The enemy is held as an OruBehave, and the hit functions belong to another of its base
        // classes, so a run-time cast is needed to cross over.
        auto* d = dynamic_cast<ONDamaged*>(e);
        ASSERT_TRUE(d->active);
        // Takes all hit points but one. BeginJudge opens a new sweep, the shots mark the enemy,
        // and Update then spends one point and must report it alive.
        for (int i = 1; i < c.hp; ++i) {
            d->BeginJudge();
            VNPShot s1(OCVector(0, 0, 0), 0.0f), s2(OCVector(0, 0, 0), 0.0f);
            EXPECT_FALSE(d->HitTest(&s1));  // far away
            s1.pos = *dynamic_cast<VNHanged*>(e)->GetPosition();
            s2.pos = s1.pos;
            EXPECT_TRUE(d->HitTest(&s1));
            EXPECT_TRUE(d->HitTest(&s2));  // two shots in a sweep: still one point
            ASSERT_TRUE(e->Update());
        }
        EXPECT_EQ(work.score, 0u);
        OruBehave::DeleteAll();
        // Deleting a living enemy is no death: the count still holds just the sounds from the
        // earlier kinds.
        EXPECT_EQ(played(SE_BOMB), size_t(c.kind));
        // The last hit point: only the death's draws, no shot and no move.
        e = c.kind == 0   ? static_cast<OruBehave*>(new VNZakoAhiru(OCVector(300, 416, 0)))
            : c.kind == 1 ? static_cast<OruBehave*>(new VNZakoAhiru2(OCVector(300, 416, 0)))
                          : static_cast<OruBehave*>(new VNZakoSaru(300));
        // Copied by value because the enemy is deleted before the debris is compared with this
        // position.
        const OCVector at = *dynamic_cast<VNHanged*>(e)->GetPosition();
        VNZakoSaru* saru = dynamic_cast<VNZakoSaru*>(e);
        if (saru) saru->timer = 159;  // its ring would be due in this update
        // The commas join the assignments into one statement, so all of them depend on the cast
        // having worked. With one hit point left and the hit mark set, the next Update is the
        // fatal one.
        if (auto* a = dynamic_cast<VNZakoAhiru*>(e)) a->hp = 1, a->hit = true, a->shooter.timer = 1;
        if (auto* a = dynamic_cast<VNZakoAhiru2*>(e)) a->hp = 1, a->hit = true, a->shooter.timer = 1;
        if (saru) saru->hp = 1, saru->hit = true;
        // Must be taken before Update, while the generator still stands at the first draw of the
        // death.
        DrawTable t(GameRandom::state);
        EXPECT_FALSE(e->Update());
        delete e;
        // The explosion's draws first, then the items', and nothing else.
        debris::expectExplosion(t, at, c.size, 8);
        debris::expectItems(t, at, 3);
        // 2 + 136 + 3 + 1 = 142 draws in all. The equal states on the next line show that the
        // update made exactly these, so an extra draw for a shot or a move would fail the test.
        EXPECT_EQ(int(t.taken), 2 + 17 * 8 + 3 + 1);
        EXPECT_EQ(GameRandom::state, t.stateAfter());
        EXPECT_EQ(count(LAYER_ENEMY_SHOT), 0);
        EXPECT_EQ(work.score, uint32_t(c.points));
        EXPECT_EQ(played(SE_BOMB), size_t(c.kind + 1));
        EXPECT_EQ(work.zakoCount, 0);
        OruBehave::DeleteAll();
    }
}

TEST_F(VNZakoTest, KilledAsItWouldLeaveItStillExplodes) {
    // Far enough past the left edge, on the route set below, to be removed in this same update.
    // The score and the sound show that death comes before the quiet exit.
    VNZakoAhiru* a = new VNZakoAhiru(OCVector(-40, 416, 0));
    a->route = 2;
    EXPECT_TRUE(count(LAYER_ENEMY));
    a->hp = 1;
    a->hit = true;
    frame();
    EXPECT_EQ(count(LAYER_ENEMY), 0);
    EXPECT_EQ(work.score, 100u);
    EXPECT_EQ(played(SE_BOMB), 1u);
}

TEST_F(VNZakoTest, TheJumperJumpsAfterEveryHundredAndEightyBobs) {
    VNZakoAhiru2* j = new VNZakoAhiru2(OCVector(300, 416, 0));
    std::vector<int> starts, landings;
    // 600 updates cover two whole jumps: starts at 180 and 461, landings at 281 and 562. A third
    // start would come at 742.
    for (int i = 1; i <= 600; ++i) {
        int was = j->jumpState;
        j->Update();
        if (was == 0 && j->jumpState == 1) starts.push_back(i);
        if (was == 1 && j->jumpState == 0) {
            landings.push_back(i);
            EXPECT_GT(j->pos.y, j->groundY);  // not put back: the next bob sets it
        }
        // Rising at 10 px a frame and slowed by 0.2, a jump reaches about 10 * 10 / (2 * 0.2) =
        // 250 px. The other 10 px leave room for the bobbing.
        EXPECT_GE(j->pos.y, 416.0f - 260.0f);
    }
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_EQ(landings.size(), 2u);
    EXPECT_EQ(starts[0], 180);
    // -10 then 0.2 more each frame: y passes the ground after 101 jump frames.
    EXPECT_EQ(landings[0], 180 + 101);
    EXPECT_EQ(starts[1], landings[0] + 180);
    delete j;
}

TEST_F(VNZakoTest, JumperColoursByDepth) {
    // The colour changes just after depths 100 and 200, not at them. The cell for facing right
    // follows the one for facing left, and a new jumper starts with the left one.
    for (auto [depth, cell] : {std::pair<int, int>{0, 92}, {100, 92}, {101, 94}, {200, 94}, {201, 96}}) {
        work.depth = depth;
        VNZakoAhiru2 j(OCVector(300, 416, 0));
        EXPECT_EQ(j.cellLeft, cell) << depth;
        EXPECT_EQ(j.cellRight, cell + 1);
        EXPECT_EQ(j.cell, cell);
    }
}

TEST_F(VNZakoTest, TheHovererRingsAndMovesOnItsClock) {
    work.playerPos = OCVector(600, 100, 0);
    primeNext(16384);
    VNZakoSaru* s = new VNZakoSaru(200);
    EXPECT_EQ(s->pos.y, -64.0f);
    EXPECT_EQ(s->target.y, 260.0f);
    EXPECT_EQ(s->target.x, 200.0f);
    std::vector<int> rings, moves;
    for (int i = 1; i <= 700; ++i) {
        OCVector target = s->target;
        uint32_t before = GameRandom::state;
        // Shows the next two draws without using them up. Only a move needs both; a ring makes a
        // single draw.
        DrawTable t(before, 2);
        s->Update();
        int draws = drawsBetween(before, GameRandom::state);
        // The shots are deleted at the end of each pass, so any found here were fired in this
        // update.
        if (count(LAYER_ENEMY_SHOT)) {
            rings.push_back(i);
            EXPECT_EQ(count(LAYER_ENEMY_SHOT), 5);
            EXPECT_EQ(draws, 1);
        }
        if (s->target.x != target.x || s->target.y != target.y) {
            moves.push_back(i);
            EXPECT_EQ(draws, 2);
            // y from the first draw, x from the second
            EXPECT_FLOAT_EQ(s->target.y, 128.0f + 192.0f * float(t.values[0]) / 32768.0f);
            EXPECT_FLOAT_EQ(s->target.x, 320.0f + 192.0f * (float(t.values[1]) / 16384.0f - 1.0f));
        }
        for (OruBehave* o = OruBehave::Head(LAYER_ENEMY_SHOT); o;) {
            // Read before the delete, since the link to the next shot goes with the object.
            OruBehave* n = o->Next();
            delete o;
            o = n;
        }
    }
    // The clock repeats after 320 updates: the ring comes halfway through, the move at the end.
    EXPECT_EQ(rings, (std::vector<int>{160, 480}));
    EXPECT_EQ(moves, (std::vector<int>{320, 640}));
    EXPECT_EQ(s->cell, CELL_SARU + 1);  // the heroine is to its right
    std::vector<OruSprite::Sprite2D> v = drawn(s);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].y, s->pos.y + 36.0f);  // the lower part first
    EXPECT_GE(v[0].cell, CELL_SARU_LOWER);
    EXPECT_LE(v[0].cell, CELL_SARU_LOWER + 5);
    EXPECT_EQ(v[1].cell, s->cell);
    delete s;
}

TEST_F(VNZakoTest, TheHovererFacesTheHeroineFromHerOwnXOn) {
    // With equal x it faces right, so the left cell needs her to be strictly to its left.
    for (auto [px, cell] : {std::pair<float, int>{300.0f, CELL_SARU + 1}, {299.99f, CELL_SARU}, {300.01f, CELL_SARU + 1}}) {
        VNZakoSaru s(300);
        s.pos = s.target = OCVector(300, 200, 0);  // at rest: the easing leaves x alone
        work.playerPos = OCVector(px, 100, 0);
        s.Update();
        ASSERT_EQ(s.pos.x, 300.0f);
        EXPECT_EQ(s.cell, cell) << px;
    }
}

TEST_F(VNZakoTest, HitTestRadiusIsStrictAndAddsTheAttackers) {
    VNZakoAhiru a(OCVector(100, 100, 0));
    StandInShot shot(0, 0, 4);
    for (auto [dx, h] : {std::pair<float, bool>{35.99f, true}, {36.0f, false}}) {
        // Cleared for each case, or the mark left by the first hit would spoil the check of the
        // miss.
        a.hit = false;
        shot.pos = OCVector(100 + dx, 100, 0);
        EXPECT_EQ(a.HitTest(&shot), h) << dx;
        EXPECT_EQ(a.hit, h);
    }
    // The 36 px limit is the shot's radius of 4 plus 32 of the walker's own. GetRadius gives 16,
    // so it is not the figure HitTest uses, and changing one does not stand for changing the
    // other.
    EXPECT_EQ(a.GetRadius(), 16.0f);
}

}  // namespace

/*
 * Tests of the heroine's shot: a fast, straight mover that ends at the edge of the screen, in a
 * splash at the bottom, or in a spark when it has struck an enemy. In a frame the shot moves first
 * and is then tested against the enemies, which only marks it as hit; its next update acts on the
 * mark, adds the score and makes the spark. Some tests call Update directly and delete the shot
 * themselves, while the others run whole frames and leave that to the layers.
 */
#include "actors/VNPShot.h"

#include "actors/VNSplash.h"
#include "game/GameDefs.h"
#include "support/World.h"

#include <cmath>

namespace {

class VNPShotTest : public WorldTest {};

// An enemy stand-in of the enemies' group with the shot's radius added.
struct Target : ONDamaged {
    Target(float x, float y) : ONDamaged(DAMAGED_ENEMY), at(x, y, 0) { active = true; }
    void BeginJudge() override {}
    void EndJudge() override {}
    bool HitTest(ONDamager* s) override {
        bool h = onCirclesMeet(s->pos, s->radius, at, 16.0f);
        // The result is added as 0 or 1, so the test can tell how many targets one shot met.
        hits += h;
        return h;
    }
    OCVector at;
    int hits = 0;
};

TEST_F(VNPShotTest, ScreenBoundsAreStrictAndTheBottomSplashes) {
    const float pi = 3.1415927f;
    struct Case {
        float x, y, angle;  // one 16 px move from here
        bool alive;
        int splashes;
    };
    // Each start lies 16 px before the point of interest, because this shot is checked after its
    // move. Positions from -8 to 648 across and -8 to 432 down survive: starting at y 416 it lands
    // on 432 and stays, while 432.1 ends it with a splash.
    for (Case c : {Case{-8 + 16, 200, pi / 2, true, 0}, Case{-7.9f + 16, 200, pi / 2 + 0.001f, true, 0},
                   Case{-8.1f + 16, 200, pi / 2, false, 0}, Case{648 - 16, 200, 3 * pi / 2, true, 0},
                   Case{648.1f - 16, 200, 3 * pi / 2, false, 0}, Case{300, -8 + 16, pi, true, 0},
                   Case{300, -8.1f + 16, pi, false, 0}, Case{300, 432 - 16, 0, true, 0},
                   Case{300, 432.1f - 16, 0, false, 1}}) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        VNPShot* s = new VNPShot(OCVector(c.x, c.y, 0), c.angle);
        s->hit = !c.alive;  // a struck shot that leaves gives nothing but a splash
        uint32_t seed = GameRandom::state;
        EXPECT_EQ(s->Update(), c.alive);
        EXPECT_EQ(count(LAYER_FRONT), c.splashes);
        // Of these outcomes only the splash uses random numbers, so leaving by the sides or the
        // top must not disturb the sequence.
        EXPECT_EQ(GameRandom::state != seed, c.splashes == 1);
        EXPECT_EQ(count(LAYER_EFFECT), 0);  // no spark
        EXPECT_EQ(work.score, 0u);
        if (c.splashes) {
            VNSplash* sp = first<VNSplash>(LAYER_FRONT);
            EXPECT_GE(sp->scale, 1.4f);
            EXPECT_LT(sp->scale, 1.8f);
            // The splash is raised in proportion to its size: at scale 1.4 it sits 15.4 px above
            // the line at 432.
            EXPECT_FLOAT_EQ(sp->position.y, 432.0f - 11.0f * sp->scale);
        }
        delete s;
        OruBehave::DeleteAll();
    }
}

TEST_F(VNPShotTest, OneShotOverTwoEnemiesHitsBothAndSparksOnce) {
    // The shot lands on the centre of a and 10 px from b, within the 16 px radius of both.
    Target a(300, 216), b(310, 216);
    new VNPShot(OCVector(300, 200, 0), 0.0f);
    frame();  // moves to (300, 216) and is tested there
    EXPECT_EQ(a.hits + b.hits, 2);
    // The shot is still in its layer after the frame in which it struck, since the hit is found
    // after its update.
    VNPShot* s = first<VNPShot>(LAYER_SHOT);
    EXPECT_TRUE(s->hit);
    EXPECT_EQ(s->pos.y, 216.0f);
    // The depth is changed before the second frame because the score is given there, at the depth
    // of that moment.
    work.depth = 25;
    frame();
    EXPECT_EQ(count(LAYER_SHOT), 0);
    ASSERT_EQ(count(LAYER_EFFECT), 1);
    VNPBlast* blast = first<VNPBlast>(LAYER_EFFECT);
    EXPECT_EQ(blast->position.y, 232.0f);  // one move further, then the spark
    EXPECT_EQ(work.score, 30u);            // 10 points at the factor of 25 m
    // The spark's cells 35 to 38 last 4 frames each, its creation frame counting.
    int frames = 1;
    while (count(LAYER_EFFECT) && frames < 40) {
        frame();
        // The spark may be deleted by the frame just run, so its cell is read only if the layer
        // still holds it.
        if (count(LAYER_EFFECT)) {
            EXPECT_EQ(blast->cell, CELL_PBLAST + frames / 4) << frames;
        }
        ++frames;
    }
    // Four cells of 4 frames are numbered 0 to 15, with 0 the creation frame. Frame 16 finds the
    // spark gone, and the counter is raised once more before the loop ends.
    EXPECT_EQ(frames, 17);
}

TEST_F(VNPShotTest, DrawnAlongItsHeading) {
    VNPShot* s = new VNPShot(OCVector(100, 100, 0), 1.0f);
    std::vector<OruSprite::Sprite2D> v = drawn(s);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].cell, CELL_PSHOT);
    EXPECT_EQ(v[0].angle, 1.0f);
    // Heading 0 points down the screen, so the sideways part is minus the sine times the speed of
    // 16.
    EXPECT_FLOAT_EQ(s->velocity.x, -16.0f * std::sin(1.0f));
}

}  // namespace

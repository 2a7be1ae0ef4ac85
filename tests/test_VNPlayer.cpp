#include "actors/VNPlayer.h"

#include "actors/VNAnchor.h"
#include "actors/VNPShot.h"
#include "actors/VNPin.h"
#include "actors/VNSplash.h"
#include "game/GameDefs.h"
#include "support/World.h"

#include <cmath>

namespace {

class VNPlayerTest : public WorldTest {
protected:
    VNAnchor* anchor() { return first<VNAnchor>(LAYER_ANCHOR); }
    // Fires at a pin right beside her and holds on until she hangs.
    VNPlayer* hanging() {
        VNPlayer* p = heroineAt(320, 200);
        OCVector at(280, 200, 0);
        new VNPin(&at);
        frame(OI_BUTTON1);
        EXPECT_EQ(p->grip->wire, WIRE_HOOKED);
        frame(OI_BUTTON1);  // she sees the hook
        frame(OI_BUTTON1);  // and hangs
        EXPECT_EQ(p->state, PLAYER_HANG);
        return p;
    }
};

TEST_F(VNPlayerTest, FirstFrameIsLiftedToTheCeiling) {
    VNPlayer* p = new VNPlayer();
    EXPECT_EQ(p->grip->hand.x, 304.0f);
    EXPECT_EQ(p->handGrip->point.x, 304.0f);
    frame();
    float v = 0.125f - 0.125f * 0.015625f;  // gravity, then drag
    EXPECT_EQ(p->pos.y, 8.0f);
    EXPECT_FLOAT_EQ(p->vel.y, -0.25f * v);
    EXPECT_EQ(work.playerPos.y, v);  // published before the clamp
    EXPECT_TRUE(work.playerFree);
}

TEST_F(VNPlayerTest, WallKicksAndTheKickPoseKeepsHerFacing) {
    struct Case {
        uint32_t key;
        float x;
        float kickVx;
        int facing;
        int armCell;
    };
    for (Case c : {Case{OI_LEFT, 0.1f, 12, 1, CELL_ARM}, Case{OI_RIGHT, 639.9f, -12, 0, CELL_ARM + 1},
                   Case{OI_LEFT | OI_RIGHT, 0.1f, 12, 1, CELL_ARM}}) {
        SCOPED_TRACE(c.key);
        VNPlayer* p = heroineAt(c.x, 200);
        frame(c.key);
        EXPECT_EQ(p->facing, c.facing);
        EXPECT_EQ(p->armCell, c.armCell);  // the kick turns her, not her arm cell
        EXPECT_EQ(p->kickTime, 47);
        EXPECT_EQ(p->bodyCell, 17 + c.facing);
        EXPECT_FLOAT_EQ(p->vel.x, c.kickVx - c.kickVx / 64.0f);
        // Pushing back during the kick slows her but does not turn her.
        float vx = p->vel.x;
        frame(c.kickVx > 0 ? OI_LEFT : OI_RIGHT);
        EXPECT_EQ(p->facing, c.facing);
        float pushed = vx + (c.kickVx > 0 ? -0.25f : 0.25f);
        EXPECT_FLOAT_EQ(p->vel.x, pushed - pushed / 64.0f);
        delete p;
    }
}

// Drifting past a side wall without a key held: the post step clamps her to
// the wall and turns the horizontal speed round, whichever way she moves.
TEST_F(VNPlayerTest, SideWallsClampAndReflectTheSpeed) {
    struct Case {
        float x, vx;
        float wantX, wantVx;
    };
    const float justPast = std::nextafter(640.0f, 1000.0f), justBelow = std::nextafter(0.0f, -1.0f);
    for (Case c : {Case{641, 3, 640, -3}, Case{justPast, 2, 640, -2}, Case{700, -1.5f, 640, 1.5f},
                   Case{640, 3, 640, 3}, Case{-1, -3, 0, 3}, Case{justBelow, -2, 0, 2}, Case{-20, 1.5f, 0, -1.5f},
                   Case{0, -3, 0, -3}}) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.vx);
        VNPlayer* p = heroineAt(c.x, 200);
        p->vel = OCVector(c.vx, 1.25f, 0);
        p->PostUpdate();
        EXPECT_EQ(p->pos.x, c.wantX);
        EXPECT_EQ(p->vel.x, c.wantVx);
        EXPECT_EQ(p->pos.y, 200.0f);
        EXPECT_EQ(p->vel.y, 1.25f);
        delete p;
    }
    // Through a whole frame: the move takes her past the wall, the post step brings her back.
    VNPlayer* p = heroineAt(639, 200);
    p->vel = OCVector(3, 0, 0);
    frame();
    EXPECT_EQ(p->pos.x, 640.0f);
    EXPECT_EQ(p->vel.x, -(3.0f - 3.0f / 64.0f));
    EXPECT_EQ(p->state, PLAYER_FREE);
}

TEST_F(VNPlayerTest, FiringAnglesFromTheDirectionsOrTheFacing) {
    const float pi = 3.1415927f;
    struct Case {
        uint32_t dirs;
        int facing;
        float angle;
    };
    for (Case c : {Case{0, 0, pi / 2}, Case{0, 1, 4.712389f}, Case{OI_UP, 0, pi}, Case{OI_DOWN, 1, 0},
                   Case{OI_UP | OI_DOWN, 0, 0}, Case{OI_LEFT | OI_RIGHT, 0, 0}, Case{OI_UP | OI_RIGHT, 0, 3.926991f},
                   Case{OI_DOWN | OI_LEFT, 1, 0.7853982f}, Case{OI_DOWN | OI_RIGHT, 0, 5.497787f}}) {
        SCOPED_TRACE(c.dirs);
        VNPlayer* p = heroineAt(320, 200);
        p->facing = p->lastFacing = c.facing;
        p->kickTime = 5;  // keeps left and right from turning her
        frame(0);
        frame(OI_BUTTON1 | c.dirs);
        VNAnchor* a = anchor();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->angle, c.angle);
        EXPECT_EQ(p->kickTime, 0);  // firing ends the kick pose
        EXPECT_EQ(p->grip->wire, WIRE_FLY);
        delete a;
        delete p;
    }
}

TEST_F(VNPlayerTest, ButtonOneWhileTheAnchorFliesOrRetractsDoesNothing) {
    VNPlayer* p = heroineAt(320, 200);
    frame(OI_BUTTON1);
    VNChainGrip* link = p->linkPoint;
    ASSERT_NE(link, nullptr);
    bool retracted = false;
    for (int i = 0; p->grip->wire != WIRE_IDLE && i < 200; ++i) {
        retracted = retracted || p->grip->wire == WIRE_RETRACT;
        frame(i % 2 ? OI_BUTTON1 : 0);  // a new press every second frame
        EXPECT_LE(count(LAYER_ANCHOR), 1);
        EXPECT_EQ(p->linkPoint, link);
    }
    EXPECT_TRUE(retracted);  // it flew out of range and came back
    ASSERT_EQ(count(LAYER_ANCHOR), 0);
    EXPECT_EQ(link->refCount, 1);  // only she holds the old link point now
    frame(0);
    frame(OI_BUTTON1);  // the next press fires again
    EXPECT_EQ(count(LAYER_ANCHOR), 1);
    EXPECT_NE(p->linkPoint, link);
}

TEST_F(VNPlayerTest, ReleasedBeforeTheHookLandsSheHangsForOneCallAndLetsGo) {
    VNPlayer* p = heroineAt(320, 200);
    OCVector at(200, 200, 0);  // hooked in the anchor's sixth frame
    new VNPin(&at);
    frame(OI_BUTTON1);
    while (p->grip->wire == WIRE_FLY) frame(0);
    ASSERT_EQ(p->grip->wire, WIRE_HOOKED);
    EXPECT_TRUE(work.playerFree);  // she published before the anchor hooked
    frame(0);
    EXPECT_EQ(p->state, PLAYER_HANG);
    EXPECT_FALSE(work.playerFree);
    frame(0);
    EXPECT_EQ(p->state, PLAYER_FREE);
    EXPECT_EQ(p->grip->wire, WIRE_RETRACT);  // the anchor let go in the same frame
    EXPECT_FALSE(p->grip->release);
    frame(0);
    EXPECT_TRUE(work.playerFree);
}

TEST_F(VNPlayerTest, RopeLimitPullsHerBackAndDampsTheOutwardSpeed) {
    VNPlayer* p = hanging();
    VNAnchor* a = anchor();
    p->grip->anchor = a->pos = OCVector(100, 100, 0);
    p->grip->hand = OCVector(300, 250, 0);  // 250 px from the anchor
    p->linkPoint->point = p->grip->hand;    // no alignment step
    p->pos = OCVector(310, 250, 0);
    p->vel = OCVector(4, 3, 0);
    gOruInput->oimButton = OI_BUTTON1;
    p->StateHang();
    OCVector n(-0.8f, -0.6f, 0);
    EXPECT_NEAR(p->pos.x, 310.0f - 0.8f * 130.0f, 1e-3f);
    EXPECT_NEAR(p->pos.y, 250.0f - 0.6f * 130.0f, 1e-3f);
    float along = 0.8f * 4 + 0.6f * 3;  // moving away from the anchor at 5 px a frame
    EXPECT_NEAR(ocDot(p->vel, n), -0.05f * -along, 1e-5f);
    EXPECT_NEAR(ocTurn(p->vel, n), ocTurn(OCVector(4, 3, 0), n), 1e-5f);
    // Within the rope nothing pulls.
    p->pos = OCVector(160, 150, 0);
    p->grip->hand = OCVector(150, 150, 0);
    p->linkPoint->point = p->grip->hand;
    p->vel = OCVector(1, 2, 0);
    p->StateHang();
    EXPECT_EQ(p->pos.x, 160.0f);
    EXPECT_EQ(p->vel.x, 1.0f);
    EXPECT_EQ(p->vel.y, 2.0f);
    // The factor is the single-precision -1.05: with the rope along x, moving
    // out at 1.5 px a frame, the double constant would leave another speed.
    p->grip->anchor = OCVector(300 - 256, 250, 0);
    p->grip->hand = OCVector(300, 250, 0);
    p->linkPoint->point = p->grip->hand;
    p->pos = OCVector(310, 250, 0);
    p->vel = OCVector(1.5f, 0.5f, 0);
    p->StateHang();
    const float k = -1.5f * -1.05f;
    ASSERT_NE(k, float(-1.5f * -1.05));  // the case tells the two apart
    EXPECT_EQ(p->pos.x, 310.0f - 136.0f);
    EXPECT_EQ(p->vel.x, 1.5f - k);
    EXPECT_EQ(p->vel.y, 0.5f);
    // At exactly the rope's length nothing pulls either.
    p->grip->anchor = OCVector(300 - 120, 250, 0);
    p->pos = OCVector(310, 250, 0);
    p->vel = OCVector(1.5f, 0.5f, 0);
    p->StateHang();
    EXPECT_EQ(p->pos.x, 310.0f);
    EXPECT_EQ(p->vel.x, 1.5f);
}

TEST_F(VNPlayerTest, PushingOnTheWireFiresTheOtherWay) {
    VNPlayer* p = hanging();
    int shots = count(LAYER_SHOT);
    frame(OI_BUTTON1 | OI_RIGHT);
    EXPECT_EQ(p->fireTime, 19);
    EXPECT_FLOAT_EQ(p->aimAngle, 4.712389f + 3.1415927f);
    EXPECT_EQ(p->bodyCell, 13 + p->facing);
    EXPECT_EQ(count(LAYER_SHOT), shots + 1);  // the first shot leaves at once
    for (int i = 0; i < 7; ++i) frame(OI_BUTTON1 | OI_RIGHT);
    EXPECT_EQ(count(LAYER_SHOT), shots + 2);  // then one every fourth frame
    VNPShot* s = first<VNPShot>(LAYER_SHOT);
    EXPECT_LT(s->velocity.x, -15.0f);  // flying left, away from the push
    // Let go of the direction: firing runs out 20 frames later.
    for (int i = 0; i < 19; ++i) frame(OI_BUTTON1);
    EXPECT_EQ(p->fireTime, 0);
    std::vector<OruSprite::Sprite2D> s2 = drawn(p);
    EXPECT_EQ(s2.size(), 3u);  // no muzzle flash once firing is over
}

TEST_F(VNPlayerTest, StruckWhileHangingLetsGoAndFreezesFromTheNextFrame) {
    VNPlayer* p = hanging();
    p->hit = true;
    gOruInput->oimButtonOld = gOruInput->oimButton = OI_BUTTON1;
    p->StateHang();
    EXPECT_TRUE(p->grip->release);
    EXPECT_EQ(p->state, PLAYER_HIT);
    EXPECT_FALSE(p->active);
    frame(OI_BUTTON1);
    EXPECT_EQ(p->grip->wire, WIRE_RETRACT);
    EXPECT_EQ(work.lives, 2);
    OCVector at = p->pos;
    for (int i = 0; i < 6; ++i) frame(OI_BUTTON1);
    EXPECT_EQ(p->pos.x, at.x);
    EXPECT_EQ(p->pos.y, at.y);
    frame(OI_BUTTON1);  // the eighth call throws her back
    EXPECT_EQ(p->state, PLAYER_FREE);
    EXPECT_NE(p->pos.y, at.y);
    EXPECT_EQ(p->invincible, 180 - 8);
}

TEST_F(VNPlayerTest, StruckWhileTheAnchorFliesNothingLetsGo) {
    VNPlayer* p = heroineAt(320, 200);
    frame(OI_BUTTON1);
    p->hit = true;  // as the sweep would have set it
    frame(OI_BUTTON1);
    EXPECT_EQ(p->state, PLAYER_HIT);
    EXPECT_FALSE(p->grip->release);
}

TEST_F(VNPlayerTest, HitAndFallInOneFrameCostOneLife) {
    VNPlayer* p = heroineAt(320, 440);
    p->hit = true;
    frame();
    EXPECT_EQ(p->state, PLAYER_FALL);
    frame();
    EXPECT_EQ(work.lives, 2);
    EXPECT_EQ(p->state, PLAYER_FREE);
    EXPECT_EQ(p->vel.y, -16.0f + 0.125f - (-16.0f + 0.125f) * 0.015625f);
    frame();
    EXPECT_EQ(work.lives, 2);
    EXPECT_FALSE(p->active);
}

TEST_F(VNPlayerTest, TheEnemyShotStrikesWithinTwelvePixelsAndNotWhileInvincible) {
    VNPlayer* p = heroineAt(320, 200);
    p->gravity = false;
    StandInShot nearShot(320 + 11.9f, 200, 4);
    OruEngine::oeJudgeDamage();
    EXPECT_TRUE(p->hit);
    EXPECT_EQ(nearShot.hits, 1);
    nearShot.pos.x = 332;  // exactly 12 px: a miss
    OruEngine::oeJudgeDamage();
    EXPECT_FALSE(p->hit);
    EXPECT_EQ(nearShot.hits, 1);
    p->active = false;
    nearShot.pos.x = 320;
    OruEngine::oeJudgeDamage();
    EXPECT_FALSE(p->hit);
}

TEST_F(VNPlayerTest, LastLifeDeathSequence) {
    work.lives = 1;
    VNPlayer* p = heroineAt(320, 200);
    frame();
    p->hit = true;
    frame();
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_EQ(p->state, PLAYER_GAMEOVER);
    EXPECT_EQ(work.lives, 0);
    EXPECT_FALSE(work.gameOver);
    frame();
    EXPECT_TRUE(work.gameOver);
    EXPECT_EQ(p->invincible, 3599);
    int frames = 0;
    while (count(LAYER_FRONT) == 0 && frames++ < 600) frame();
    VNSplash* s = first<VNSplash>(LAYER_FRONT);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->position.y, 432.0f - 44.0f);
    EXPECT_GT(p->pos.y, 432.0f);
    for (int i = 0; i < 119; ++i) frame();
    EXPECT_TRUE(work.playing);
    frame();
    EXPECT_FALSE(work.playing);
    ASSERT_EQ(count(LAYER_PLAYER), 1);
    EXPECT_GT(p->pos.y, 608.0f);  // she fell on through the wait
    frame();
    EXPECT_EQ(count(LAYER_PLAYER), 0);
}

TEST_F(VNPlayerTest, BouncesOnTheCompanionEvenWhileFalling) {
    VNPlayer* p = heroineAt(320, 440);
    work.hakaseReady = true;
    work.hakasePos = OCVector(370, 470, 0);  // |dx| 50, dy 30
    frame();
    EXPECT_TRUE(work.hakaseStomped);
    EXPECT_EQ(work.score, 100u);
    EXPECT_EQ(p->bounceTime, 31);
    EXPECT_EQ(p->state, PLAYER_FALL);
    frame();
    EXPECT_EQ(work.lives, 2);
    work.hakaseReady = false;
    work.hakaseStomped = false;
    frame();
    EXPECT_FALSE(work.hakaseStomped);
}

// The height test of the bounce has an upper bound only: a ready companion
// less than 48 pixels below her, or anywhere above her, within 56 pixels
// sideways.
TEST_F(VNPlayerTest, TheBounceHasNoLowerBoundOnTheHeight) {
    struct Case {
        float dx, dy;  // the companion from her
        bool bounces;
    };
    for (Case c : {Case{0, -250, true}, Case{40, -2000, true}, Case{-40, -60, true}, Case{0, 47.5f, true},
                   Case{0, 48, false}, Case{-55.5f, -250, true}, Case{56, -250, false}, Case{-56, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        VNPlayer* p = heroineAt(320, 300);
        p->gravity = false;
        work.hakaseReady = true;
        work.hakaseStomped = false;
        work.hakasePos = OCVector(320 + c.dx, 300 + c.dy, 0);
        frame();
        EXPECT_EQ(work.hakaseStomped, c.bounces);
        EXPECT_EQ(p->bounceTime, c.bounces ? 31 : 0);
        delete p;
    }
}

TEST_F(VNPlayerTest, RestPoseHandHairAndArm) {
    VNPlayer* p = heroineAt(320, 200);
    p->gravity = false;
    for (int i = 0; i < 60; ++i) frame();
    OCVector hand = p->grip->hand;
    EXPECT_FLOAT_EQ(hand.x, p->pos.x - 16.0f);
    EXPECT_FLOAT_EQ(hand.y, p->pos.y);
    int b = (p->animCount >> 3) & 1;
    EXPECT_EQ(p->bodyCell, 9 + b);
    EXPECT_FLOAT_EQ(p->hairPos.x - p->pos.x, 14.0f);
    EXPECT_FLOAT_EQ(p->hairPos.y - (p->pos.y - p->vel.y), -36.0f + 2 * b);
    EXPECT_NEAR(std::sin(p->armAngle), 1.0f, 1e-3f);  // pointing left
    // Turning right turns the arm by pi at once.
    float arm = p->armAngle;
    frame(OI_RIGHT);
    EXPECT_EQ(p->armCell, CELL_ARM + 1);
    EXPECT_NEAR(std::sin(p->armAngle), -1.0f, 1e-2f);
    EXPECT_NEAR(p->armAngle - arm, 3.1415927f, 0.05f);
}

TEST_F(VNPlayerTest, InvincibleSheBlinksInStepsOfFourButTheMuzzleShows) {
    VNPlayer* p = heroineAt(320, 200);
    p->fireTime = 5;
    struct Case {
        int invincible;
        size_t sprites;
    };
    for (Case c : {Case{0, 4}, Case{4, 4}, Case{3, 1}, Case{8, 1}, Case{12, 4}}) {
        p->invincible = c.invincible;
        std::vector<OruSprite::Sprite2D> s = drawn(p);
        ASSERT_EQ(s.size(), c.sprites) << c.invincible;
        EXPECT_EQ(s.back().cell, CELL_PMUZZLE + ((p->muzzleCount >> 1) & 1));
        if (c.sprites == 4) {
            EXPECT_EQ(s[2].cell, p->bodyCell);
        }
    }
}

TEST_F(VNPlayerTest, WhileTheWireIsOutThePoseTimersFreeze) {
    VNPlayer* p = heroineAt(320, 200);
    p->bounceTime = 10;
    frame();
    EXPECT_EQ(p->bounceTime, 9);
    frame(OI_BUTTON1);  // firing clears the timers
    p->damageTime = 10;
    frame();
    EXPECT_EQ(p->damageTime, 10);
    EXPECT_EQ(p->bodyCell, CELL_PLAYER + p->facing);
}

}  // namespace

#include "actors/VNAnchor.h"

#include "actors/VNChain.h"
#include "actors/VNPin.h"
#include "actors/VNPlayer.h"
#include "game/GameDefs.h"
#include "support/World.h"

#include <cmath>

namespace {

class VNAnchorTest : public WorldTest {
protected:
    // A wire fired from the heroine's place without a heroine: the test is the hand.
    VNAnchor* fire(float angle, OCVector start = OCVector(320, 200, 0), OCVector at = OCVector(304, 200, 0)) {
        grip = new VNPlayerGrip();
        hand = new VNChainGrip();
        grip->hand = hand->point = at;
        return new VNAnchor(grip, &start, angle, hand);
    }
    void done() {
        osRelease(hand);
        osRelease(grip);
    }
    VNPlayerGrip* grip = nullptr;
    VNChainGrip* hand = nullptr;
};

TEST_F(VNAnchorTest, ReferenceCountsOfTheWireAndItsReleaseOrder) {
    VNAnchor* a = fire(1.5707964f);
    EXPECT_EQ(grip->wire, WIRE_FLY);
    EXPECT_EQ(grip->maxLength, 120.0f);
    EXPECT_EQ(grip->refCount, 1 + 1 + 6);  // the test, the anchor, every link
    EXPECT_EQ(hand->refCount, 2);          // the test and link 5
    EXPECT_EQ(a->tail->refCount, 2);       // the anchor and link 0
    EXPECT_EQ(a->firstPoint->refCount, 3);  // link 0, link 1, the anchor
    EXPECT_EQ(a->links[2]->point->refCount, 3);
    EXPECT_EQ(a->lastPoint->refCount, 3);  // link 5, link 4, the anchor
    EXPECT_EQ(OruScratch::osmCount, 2 + 7);
    VNChainGrip* last = a->lastPoint;
    osTake(last);  // as the heroine does
    delete a;
    EXPECT_EQ(grip->wire, WIRE_IDLE);
    EXPECT_EQ(grip->refCount, 1);
    EXPECT_EQ(hand->refCount, 1);
    EXPECT_EQ(last->refCount, 1);
    EXPECT_EQ(OruScratch::osmCount, 3);
    osRelease(last);
    done();
    EXPECT_EQ(OruScratch::osmCount, 0);
}

TEST_F(VNAnchorTest, FlyingOutOfRangeRetractsAtFullSpeedAndIsRemovedNearTheHand) {
    VNAnchor* a = fire(1.5707964f);  // to the left
    int frames = 0;
    while (a->state == ANCHOR_FLY && frames < 20) {
        frame();
        ++frames;
    }
    // From 16 px behind the hand, 24 px a frame: 128 px (past 120) is seen in the 7th update.
    EXPECT_EQ(frames, 7);
    EXPECT_EQ(grip->wire, WIRE_RETRACT);
    EXPECT_EQ(a->cell, CELL_ANCHOR_RETRACT);
    EXPECT_FLOAT_EQ(a->vel.x, -24.0f);
    frame();
    EXPECT_EQ(a->restLength, 3.0f);
    EXPECT_FLOAT_EQ(a->vel.x, -24.0f);  // pulled back by the chain, not slowed
    ASSERT_EQ(count(LAYER_ANCHOR), 1);  // still beyond 48 px of the hand
    // The second retract step (rest length 2) pulls it to within 48 px of the hand: gone.
    frame();
    EXPECT_EQ(count(LAYER_ANCHOR), 0);
    EXPECT_EQ(grip->wire, WIRE_IDLE);
    done();
}

TEST_F(VNAnchorTest, NearTheHandItIsRemovedInTheSecondRetractFrameNotTheFirst) {
    OCVector at(300, 200, 0);  // 4 px from the hand
    VNPin* pin = new VNPin(&at);
    VNAnchor* a = fire(1.5707964f);
    frame();
    frame();
    ASSERT_EQ(a->state, ANCHOR_HOOKED);
    grip->release = true;
    frame();  // turns to retracting; no retract step yet
    ASSERT_EQ(a->state, ANCHOR_RETRACT);
    EXPECT_EQ(a->restLength, 4.0f);
    frame();
    ASSERT_EQ(count(LAYER_ANCHOR), 1);  // within reach of the hand, but the rest length is 3
    EXPECT_EQ(a->restLength, 3.0f);
    OCVector h = grip->hand - a->pos;
    EXPECT_LT(ocDot(h, h), 48.0f * 48.0f);
    frame();
    EXPECT_EQ(count(LAYER_ANCHOR), 0);
    EXPECT_EQ(grip->wire, WIRE_IDLE);
    delete pin;
    done();
}

TEST_F(VNAnchorTest, RemovedOnlyStrictlyWithin48PxOfTheHandAfterThePull) {
    // Fired straight down (heading 0: every point stays on x = 320) and
    // pulled back at once, its links still gathered at the tail 12 px above
    // it. Link 0 only sags by gravity, a fraction of a pixel, so with rest
    // length 2 the pull leaves the anchor where it is; with rest length 0 it
    // pulls the anchor down by that sag.
    const float below148 = std::nextafter(148.0f, 0.0f);
    struct Case {
        float startY, handY, rest;
        bool removed;
    };
    for (Case c : {Case{148.0f, 100.0f, 3.0f, false},   // exactly 48 px
                   Case{below148, 100.0f, 3.0f, true},  // the nearest float inside
                   Case{148.0f, 196.05f, 0.0f, true}}) {  // 48.05 px until the pull
        SCOPED_TRACE(c.handY);
        VNAnchor* a = fire(0.0f, OCVector(320, c.startY, 0), OCVector(320, c.handY, 0));
        a->state = ANCHOR_RETRACT;
        a->restLength = c.rest;
        a->vel = OCVector(0, 0, 0);
        frame();
        EXPECT_EQ(count(LAYER_ANCHOR), c.removed ? 0 : 1);
        if (!c.removed) {
            EXPECT_EQ(a->pos.x, 320.0f);  // not pulled: still exactly 48 px away
            EXPECT_EQ(a->pos.y, c.startY);
            delete a;
        }
        done();
    }
}

// In flight the anchor turns back only once it is farther than 120 px from
// the hand: at exactly 120 px it flies on.
TEST_F(VNAnchorTest, FliesOnAtExactly120PxFromTheHand) {
    struct Case {
        float x;  // the anchor's x as its update begins; the hand is at 304
        bool retracts;
    };
    for (Case c : {Case{184.0f, false}, Case{std::nextafter(184.0f, 300.0f), false},
                   Case{std::nextafter(184.0f, 0.0f), true}}) {
        SCOPED_TRACE(c.x);
        VNAnchor* a = fire(1.5707964f);
        a->pos = OCVector(c.x, 200, 0);
        frame();
        EXPECT_EQ(a->state, c.retracts ? ANCHOR_RETRACT : ANCHOR_FLY);
        EXPECT_EQ(grip->wire, c.retracts ? WIRE_RETRACT : WIRE_FLY);
        EXPECT_EQ(a->cell, c.retracts ? CELL_ANCHOR_RETRACT : CELL_ANCHOR);
        delete a;
        done();
    }
}

TEST_F(VNAnchorTest, HooksTheNewestInReachAndWinsOverTheRangeTest) {
    OCVector older(310, 200, 0), newer(350, 200, 0);  // both within 48 px of the start
    new VNPin(&older);
    VNPin* second = new VNPin(&newer);
    VNPin* first = dynamic_cast<VNPin*>(OruBehave::Head(LAYER_PIN));
    VNAnchor* a = fire(1.5707964f);
    frame();
    EXPECT_EQ(a->hookedId, second->id);
    EXPECT_EQ(grip->wire, WIRE_HOOKED);
    EXPECT_EQ(a->vel.x, 0.0f);
    frame();
    EXPECT_EQ(a->pos.x, second->pos.x);  // sits on the pin as it rises
    EXPECT_EQ(a->pos.y, second->pos.y);
    delete a;
    delete first;
    delete second;
    // Beyond 120 px from the hand and within reach in the same frame: hooked.
    OCVector far(100, 200, 0);
    VNPin* pin = new VNPin(&far);
    a = fire(1.5707964f);
    grip->hand = OCVector(304 + 200, 200, 0);
    a->pos = OCVector(110, 200, 0);
    frame();
    EXPECT_EQ(a->state, ANCHOR_HOOKED);
    EXPECT_EQ(a->hookedId, pin->id);
    EXPECT_EQ(grip->wire, WIRE_HOOKED);
    done();
}

TEST_F(VNAnchorTest, LetsGoWhenAskedOrWhenTheTargetIsGone) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        OCVector at(300, 200, 0);
        VNPin* pin = new VNPin(&at);
        VNAnchor* a = fire(1.5707964f);
        frame();
        frame();
        ASSERT_EQ(a->state, ANCHOR_HOOKED);
        OCVector link0 = a->firstPoint->point;
        if (destroy)
            delete pin;
        else
            grip->release = true;
        frame();
        EXPECT_EQ(a->state, ANCHOR_RETRACT);
        EXPECT_EQ(grip->wire, WIRE_RETRACT);
        EXPECT_FALSE(grip->release);
        EXPECT_EQ(a->firstPoint->point.x, link0.x);  // no relaxation in that frame
        EXPECT_EQ(a->firstPoint->point.y, link0.y);
        delete a;
        if (!destroy) delete pin;
        done();
    }
}

TEST_F(VNAnchorTest, TheWireOutlivesTheHeroine) {
    VNPlayer* p = heroineAt(320, 200);
    OCVector at(280, 200, 0);
    new VNPin(&at);
    frame(OI_BUTTON1);
    frame(OI_BUTTON1);
    VNPlayerGrip* g = p->grip;
    OCVector lastHand = g->hand;
    delete p;
    EXPECT_EQ(g->refCount, 1 + 6);
    VNAnchor* a = first<VNAnchor>(LAYER_ANCHOR);
    ASSERT_NE(a, nullptr);
    g->release = true;
    frame();
    EXPECT_EQ(g->wire, WIRE_RETRACT);
    EXPECT_EQ(g->hand.x, lastHand.x);  // frozen where she left it
    for (int i = 0; i < 300 && count(LAYER_ANCHOR); ++i) frame();
    EXPECT_EQ(count(LAYER_ANCHOR), 0);  // retracted to that point; the last holder freed the grips
    EXPECT_EQ(OruScratch::osmCount, 0);
}

TEST_F(VNAnchorTest, EveryGripIsFreedOnceAfterAnyPlayAndAtSceneEnd) {
    VNPlayer* p = new VNPlayer();
    p->pos = OCVector(320, 100, 0);
    for (float x : {120.0f, 220.0f, 420.0f, 520.0f}) {
        OCVector at(x, 260, 0);
        new VNPin(&at);
    }
    // Fire in every direction, hold some, let go of others, press while busy.
    const uint32_t dirs[] = {0, OI_DOWN | OI_LEFT, OI_DOWN, OI_DOWN | OI_RIGHT, OI_LEFT, OI_UP};
    for (int i = 0; i < 600; ++i) {
        uint32_t d = dirs[(i / 37) % 6];
        bool hold = (i / 23) % 3 != 0;
        frame((hold ? OI_BUTTON1 : 0) | (i % 50 < 10 ? d : 0));
        int expected = 2 + (count(LAYER_ANCHOR) ? 7 : (p->linkPoint ? 1 : 0));
        ASSERT_EQ(OruScratch::osmCount, expected) << i;
    }
    OruBehave::DeleteAll();  // the scene's end, with or without a wire out
    EXPECT_EQ(OruScratch::osmCount, 0);
}

TEST_F(VNAnchorTest, LinksStopEnemyShotsWithinTheirRadiusPlus28) {
    VNAnchor* a = fire(0.0f);
    VNChain* link = a->links[3];
    OCVector at = link->point->point;
    for (ONDamaged* d = ONDamaged::groupHead[DAMAGED_PLAYER]; d; d = d->next)
        if (d != link) d->active = false;  // only this link answers
    struct Case {
        float dx;
        int hits;
    };
    for (Case c : {Case{31.99f, 1}, Case{32.0f, 0}, Case{-31.99f, 1}}) {
        StandInShot shot(at.x + c.dx, at.y, 4);
        OruEngine::oeJudgeDamage();
        EXPECT_EQ(shot.hits, c.hits) << c.dx;
    }
    EXPECT_TRUE(link->active);  // a link takes no damage
    delete a;
    done();
}

TEST_F(VNAnchorTest, AShotOnTheHeroineAndHerWireHitsEveryOne) {
    VNPlayer* p = heroineAt(320, 200);
    frame(OI_BUTTON1);
    VNAnchor* a = first<VNAnchor>(LAYER_ANCHOR);
    int links = 0;
    StandInShot shot(p->pos.x, p->pos.y, 4);
    for (int i = 0; i < ANCHOR_LINKS; ++i) {
        OCVector d = a->links[i]->point->point - shot.pos;
        if (ocDot(d, d) < 32.0f * 32.0f) ++links;
    }
    OruEngine::oeJudgeDamage();
    EXPECT_TRUE(p->hit);
    EXPECT_EQ(shot.hits, 1 + links);
    EXPECT_GT(links, 0);
}

class VNChainRelax : public WorldTest {};

TEST_F(VNChainRelax, OneSidedRopesAndTheirSwitches) {
    VNPlayerGrip* g = new VNPlayerGrip();
    VNChainGrip* toward = new VNChainGrip();
    VNChainGrip* away = new VNChainGrip();
    struct Case {
        float anchorX, handX;  // neighbours on the x axis, the link at 0
        bool toAnchor, toHand;
        float moveX;       // before the velocity move
        float velX;        // after the ropes
    };
    for (Case c : {Case{12, -2, true, true, 2.0f, 2.0f},   // stretched 8 beyond rest 4: 2 px and half the speed
                   Case{3, -2, true, true, 0.0f, 4.0f},    // both within rest: nothing pulls
                   Case{12, -2, false, true, 0.0f, 4.0f},  // the anchor side switched off
                   Case{3, -50, true, false, 0.0f, 4.0f}}) {
        OCVector start(0, 0, 0);
        VNChain link(g, &start);
        link.anchorSide = toward;
        link.handSide = away;
        osTake(toward);
        osTake(away);
        toward->point = OCVector(c.anchorX, 0, 0);
        away->point = OCVector(c.handX, 0, 0);
        link.vel = OCVector(4, 0, 0);
        link.Relax(4.0f, 0.25f, c.toAnchor, c.toHand);
        float vy = 0.25f / 32.0f - 0.25f / 32.0f * (0.25f / 256.0f);
        float vx = c.velX - c.velX * (0.25f / 256.0f);
        EXPECT_FLOAT_EQ(link.vel.x, vx) << c.anchorX;
        EXPECT_FLOAT_EQ(link.vel.y, vy);
        EXPECT_FLOAT_EQ(link.point->point.x, c.moveX + 0.25f * vx) << c.anchorX;
    }
    osRelease(away);
    osRelease(toward);
    osRelease(g);
    EXPECT_EQ(OruScratch::osmCount, 0);
}

}  // namespace

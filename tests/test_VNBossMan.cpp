/*
 * Plays the boss and its rings of bits through creation, rise, fight and death. Boss and bits
 * share one reference-counted grip that carries the position, the common hit points and the fight
 * flag. Within a frame the bits update before the boss, so what the boss changes reaches them one
 * frame later, and several expectations rest on that delay. Random draws are replayed from a
 * copied state to check their order.
 */
#include "actors/VNBossMan.h"

#include "actors/VNEShot.h"
#include "devices/OruWave.h"
#include "game/GameDefs.h"
#include "support/Debris.h"
#include "support/Draws.h"
#include "support/World.h"

#include <cmath>

namespace {

class VNBossManTest : public SoundWorldTest {
protected:
    // Lists the bits in creation order, inner ring first. The pointers go stale once a frame
    // removes bits, so tests call this again after such a frame.
    std::vector<VNBossBit*> bits() {
        std::vector<VNBossBit*> v;
        for (OruBehave* o = OruBehave::Head(LAYER_BOSS_BIT); o; o = o->Next()) v.push_back(static_cast<VNBossBit*>(o));
        return v;
    }
    // Runs the boss into its fight (its 361st update is the first of the fight).
    VNBossMan* fighting() {
        VNBossMan* b = new VNBossMan();
        for (int i = 0; i < 361; ++i) frame();
        return b;
    }
};

TEST_F(VNBossManTest, BitsInRingsByDepthShareTheHitPoints) {
    struct Case {
        int depth;
        std::vector<int> rings;
    };
    // The bit count is 3 + 2 * (depth / 8), capped at 64, and ring k takes up to 5 * k of them.
    // Depth 240 gives 63: 50 fill four rings and 13 are left for the fifth. Depth 248 would give
    // 65 and is cut to 64.
    for (const Case& c : {Case{0, {3}}, Case{7, {3}}, Case{8, {5}}, Case{16, {5, 2}}, Case{240, {5, 10, 15, 20, 13}},
                          Case{248, {5, 10, 15, 20, 14}}, Case{2000, {5, 10, 15, 20, 14}}}) {
        SCOPED_TRACE(c.depth);
        work.depth = c.depth;
        uint32_t before = GameRandom::state;
        // Copied before the constructor runs, so the table replays the draws that the constructor
        // takes.
        DrawTable t(before);
        VNBossMan* b = new VNBossMan();
        EXPECT_EQ(drawsBetween(before, GameRandom::state), 1 + int(c.rings.size()));
        EXPECT_EQ(b->direction, t.next() >= 16384 ? 1.0f : -1.0f);
        std::vector<VNBossBit*> v = bits();
        int n = 0;
        for (int k : c.rings) n += k;
        ASSERT_EQ(int(v.size()), n);
        // Each bit adds 16 to the boss's own 32, so 5 bits make 112.
        EXPECT_EQ(b->grip->hp, 32 + 16 * n);
        EXPECT_EQ(b->grip->refCount, 1 + n);
        EXPECT_EQ(work.bossCount, 1);
        size_t i = 0;
        for (size_t ring = 1; ring <= c.rings.size(); ++ring) {
            // one draw per ring, after the direction's: its first bit's angle
            float a = 3.1415927f * (float(t.next()) / 16384.0f - 1.0f);
            for (int k = 0; k < c.rings[ring - 1]; ++k, ++i) {
                // Bits are spread evenly round the ring; with 5 of them the step is a fifth of a
                // turn, about 1.257.
                EXPECT_NEAR(v[i]->angle, a + float(k) * (6.2831855f / float(c.rings[ring - 1])), 1e-5f) << i;
                EXPECT_EQ(v[i]->radius, 48.0f * ring);
                // Neighbouring rings turn in opposite directions, odd ones with positive speed.
                EXPECT_FLOAT_EQ(v[i]->speed, (ring % 2 ? 1.0f : -1.0f) * 0.009817477f);
                EXPECT_FALSE(v[i]->active);
            }
        }
        EXPECT_FALSE(b->active);
        OruBehave::DeleteAll();
        EXPECT_EQ(work.bossCount, 0);
        EXPECT_EQ(OruScratch::osmCount, 0);  // the last holder freed the grip
    }
}

TEST_F(VNBossManTest, TheDirectionDraw) {
    // The draw is split at its midpoint: 16383 is the highest value giving -1 and 16384 the lowest
    // giving 1.
    for (auto [r, dir] : {std::pair<int, float>{16384, 1.0f}, {16383, -1.0f}, {0, -1.0f}, {32767, 1.0f}}) {
        primeNext(r);
        VNBossMan* b = new VNBossMan();
        EXPECT_EQ(b->direction, dir) << r;
        OruBehave::DeleteAll();
    }
}

TEST_F(VNBossManTest, RisesWaitsAndOpensFireInItsThreeHundredAndSixtyFirstUpdate) {
    VNBossMan* b = new VNBossMan();
    int firstWall = 0, bitsActive = 0;
    for (int i = 1; i <= 400; ++i) {
        frame();
        // Keeps the first frame with more than four enemy shots out; later frames leave it alone.
        if (!firstWall && count(LAYER_ENEMY_SHOT) > 4) firstWall = i;
        if (!bitsActive && bits()[0]->active) bitsActive = i;
        if (i == 240) {
            EXPECT_EQ(b->state, BOSS_RISE);
        }
        if (i == 241) {
            EXPECT_EQ(b->state, BOSS_WAIT);
        }
        if (i < 361) {
            EXPECT_FALSE(b->active) << i;
        }
        if (i == 360) {
            EXPECT_NEAR(b->grip->pos.y, 399.0f, 0.5f);
        }
    }
    EXPECT_EQ(firstWall, 361);
    EXPECT_EQ(bitsActive, 362);  // the bits see the fight one frame later
    EXPECT_TRUE(b->grip->fight);
    // The bits trail the grip by a frame and fire outward along their angle.
    VNBossBit* bit = bits()[0];
    // Computed before the frame, from the grip's current position, because the bit moves before
    // the boss does. Only the bit's own turn by speed is added.
    OCVector expect = b->grip->pos + bit->radius * ocDir(bit->angle + bit->speed);
    frame();
    EXPECT_NEAR(bit->pos.x, expect.x, 1e-3f);
    EXPECT_NEAR(bit->pos.y, expect.y, 1e-3f);
}

TEST_F(VNBossManTest, TheBossesDeathTakesEveryBitSilently) {
    work.depth = 8;  // 5 bits, factor 1
    VNBossMan* b = fighting();
    ASSERT_EQ(bits().size(), 5u);
    work.score = 0;
    // A baseline, so that the later check counts only the sounds made after this point.
    size_t bombs = played(SE_BOMB);
    // One point left and a pending hit: the boss dies in its next update.
    b->grip->hp = 1;
    b->hit = true;
    frame();  // the bits update first, the boss dies after them
    EXPECT_EQ(count(LAYER_ENEMY), 0);
    EXPECT_EQ(work.bossCount, 0);
    EXPECT_EQ(work.score, 10000u);
    EXPECT_EQ(played(SE_BOMB2), 1u);
    // The bits had already updated when the boss died, so they are still there at the end of this
    // frame.
    EXPECT_EQ(bits().size(), 5u);
    EXPECT_EQ(OruScratch::osmCount, 1);  // the bits still hold the grip
    bits()[2]->hit = true;
    bits()[2]->hp = 1;  // its own last point: this one sounds
    frame();
    EXPECT_EQ(bits().size(), 0u);
    // Bits that die with the boss still score 500 each, here 2500 on top of its 10000.
    EXPECT_EQ(work.score, 10000u + 5 * 500u);
    EXPECT_EQ(played(SE_BOMB), bombs + 1);
    EXPECT_EQ(played(SE_BOMB2), 1u);
    EXPECT_EQ(OruScratch::osmCount, 0);
}

TEST_F(VNBossManTest, DeathsDrawTheirExplosionThenTheirItems) {
    work.depth = 8;  // factor 1: 16 items in two rings for the boss, 2 for a bit
    VNBossMan* b = new VNBossMan();
    VNBossBit* bit = bits()[1];
    bit->hp = 1;
    bit->hit = true;
    const OCVector at = bit->pos;
    // Taken after construction, which uses draws of its own, and right before the death to be
    // checked.
    DrawTable t(GameRandom::state);
    EXPECT_FALSE(bit->Update());
    delete bit;
    debris::expectExplosion(t, at, 0.7f, 3);
    debris::expectItems(t, at, 2);
    EXPECT_EQ(GameRandom::state, t.stateAfter());
    // Clears the bit's debris so that these layers hold only the boss's when its death is checked.
    // The loop ends because deleting an object takes it off its list.
    for (int layer : {LAYER_BOMB, LAYER_EFFECT, LAYER_ITEM})
        while (OruBehave* o = OruBehave::Head(layer)) delete o;
    b->grip->hp = 1;
    b->hit = true;
    const OCVector centre = b->grip->pos;
    t = DrawTable(GameRandom::state);
    EXPECT_FALSE(b->Update());
    delete b;
    debris::expectExplosion(t, centre, 2.0f, 8);
    debris::expectItems(t, centre, 16);
    EXPECT_EQ(GameRandom::state, t.stateAfter());
}

TEST_F(VNBossManTest, ABitsDeathCanEndTheSharedHitPoints) {
    work.depth = 8;
    for (bool bossHit : {true, false}) {
        SCOPED_TRACE(bossHit);
        VNBossMan* b = fighting();
        std::vector<VNBossBit*> v = bits();
        // A bit's death takes 16 from the shared points, so this leaves 0. The bits after it in
        // the same walk already see that and go too.
        b->grip->hp = 16;  // the first bit's death takes the rest
        v[0]->hp = 1;
        v[0]->hit = true;
        b->hit = bossHit;
        frame();
        EXPECT_EQ(bits().size(), 0u);  // the others in the same walk, silently
        EXPECT_EQ(played(SE_BOMB), 1u);
        // Empty shared points alone do not kill the boss; it looks at them when it is hit. With a
        // hit pending it dies later in this same frame.
        EXPECT_EQ(count(LAYER_ENEMY), bossHit ? 0 : 1);
        if (!bossHit) {
            // Reading b is valid only in this branch, since in the other case the boss has been
            // deleted.
            EXPECT_LE(b->grip->hp, 0);
            for (int i = 0; i < 10; ++i) frame();
            EXPECT_EQ(count(LAYER_ENEMY), 1);  // lives on until its next hit
            b->hit = true;
            frame();
            EXPECT_EQ(count(LAYER_ENEMY), 0);
        }
        EXPECT_EQ(played(SE_BOMB2), 1u);
        OruBehave::DeleteAll();
        // Forgets the sounds of this pass, so the next one can again expect exactly one of each.
        spy.played.clear();
    }
}

TEST_F(VNBossManTest, HitTestsAndHooks) {
    VNBossMan* b = new VNBossMan();
    b->grip->pos = OCVector(320, 240, 0);
    // The limit is 48 + the shot's radius of 4 = 52 px, and exactly 52 is a miss. This reach is
    // separate from the 32 that GetRadius returns.
    StandInShot shot(320 + 51.99f, 240, 4);
    EXPECT_TRUE(b->HitTest(&shot));
    shot.pos.x = 320 + 52.0f;
    EXPECT_FALSE(b->HitTest(&shot));
    EXPECT_EQ(b->GetPosition(), &b->grip->pos);
    EXPECT_EQ(b->GetRadius(), 32.0f);
    VNBossBit* bit = bits().back();
    bit->pos = b->grip->pos;  // both within reach: the newer bit wins
    EXPECT_EQ(VNHanged::FindNear(&b->grip->pos, 8.0f), bit->id);
    // Moves the chosen bit as well, as it is in the list. From the corner to (320, 240) is 400 px,
    // far out of reach.
    for (VNBossBit* other : bits()) other->pos = OCVector(0, 0, 0);  // no bit in reach: the boss
    EXPECT_EQ(VNHanged::FindNear(&b->grip->pos, 8.0f), b->id);
    std::vector<OruSprite::Sprite2D> v = drawn(b);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].cell, CELL_BOSS);
    EXPECT_EQ(v[0].x, 320.0f);
}

}  // namespace

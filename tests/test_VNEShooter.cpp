/*
 * Tests of the shooter that turns a pattern and a countdown into enemy shots. A shooter takes its
 * level from work.depth when it is made, Set picks the pattern and the first delay, and each later
 * call to Fire is one tick that may add shots to LAYER_ENEMY_SHOT. The tests read the results back
 * from that layer and from the muzzle flashes in LAYER_FRONT. Where a pattern draws random
 * numbers, the state saved just before Fire is replayed to work out the expected angles.
 */
#include "actors/VNEShooter.h"

#include "actors/VNEShot.h"
#include "game/GameDefs.h"
#include "support/Draws.h"
#include "support/World.h"

#include <cmath>
#include <vector>

namespace {

class VNEShooterTest : public WorldTest {
protected:
    // A shooter made at a depth giving `level`.
    VNEShooter at(int level) {
        // One level per 32 of depth, so level 3 needs depth 64. The depth must be set before the
        // shooter is constructed, because the level is taken there.
        work.depth = (level - 1) * 32;
        VNEShooter s;
        EXPECT_EQ(s.level, level);
        return s;
    }
    // The calls (from 1) on which Fire made shots, up to `calls`.
    std::vector<int> volleys(VNEShooter& s, int calls) {
        // The layer is emptied after each call, so a call is listed only for shots it made itself,
        // and it is listed once however many it made.
        std::vector<int> v;
        for (int i = 1; i <= calls; ++i) {
            s.Fire(OCVector(320, 100, 0), 0.0f);
            if (count(LAYER_ENEMY_SHOT)) v.push_back(i);
            OruBehave::DeleteAll();
        }
        return v;
    }
    // The heading a ring starts from, for a draw r: (r/16384 - 1) half turns.
    static float ringStart(int r) { return (float(r) / 16384.0f - 1.0f) * 3.1415927f; }
    // The list order is taken as the order of creation; the ring tests depend on this when they
    // match shot i to angle i. The cast holds as long as this layer contains nothing but VNEShot
    // objects.
    std::vector<VNEShot*> shots() {
        std::vector<VNEShot*> v;
        for (OruBehave* o = OruBehave::Head(LAYER_ENEMY_SHOT); o; o = o->Next()) v.push_back(static_cast<VNEShot*>(o));
        return v;
    }
};

TEST_F(VNEShooterTest, AimedBurstsOfLevelShotsThenSingleShots) {
    VNEShooter s = at(3);
    s.Set(SHOOTER_AIMED, 64);
    // The timer of 64 puts the first shot on call 64. Level 3 makes a burst of three, 16 calls
    // apart (64, 80, 96), and from then on one shot comes every 161 calls: 96 + 161 = 257, then
    // 418 and 579.
    EXPECT_EQ(volleys(s, 600), (std::vector<int>{64, 80, 96, 257, 418, 579}));
    work.depth = 9999;
    s.Set(SHOOTER_AIMED, 0);  // a new Set restarts the count; the level stays
    EXPECT_EQ(s.level, 3);
    // A timer of 0 fires on the first call. The level 3 burst runs again from its start, which
    // shows that Set also resets the progress through the burst.
    EXPECT_EQ(volleys(s, 40), (std::vector<int>{1, 17, 33}));
}

TEST_F(VNEShooterTest, FanAndSingleFireOnTheFirstCallWhateverTheTimer) {
    VNEShooter fan = at(1);
    fan.Set(SHOOTER_FAN, 96);
    // The 96 passed to Set has no effect on this pattern: volleys come on call 1 and then 181
    // calls apart. The single pattern below ignores its 50 likewise and repeats after 121.
    EXPECT_EQ(volleys(fan, 400), (std::vector<int>{1, 182, 363}));
    VNEShooter single = at(1);
    single.Set(SHOOTER_SINGLE, 50);
    EXPECT_EQ(volleys(single, 250), (std::vector<int>{1, 122, 243}));
}

TEST_F(VNEShooterTest, FanSizesAndSpeeds) {
    // The levels lie on both sides of the change in size: up to 8 a fan has one shot per level,
    // while 9 and 20 both give 6, fewer than level 8.
    for (int level : {1, 2, 7, 8, 9, 20}) {
        VNEShooter s = at(level);
        s.Set(SHOOTER_FAN, 0);
        uint32_t before = GameRandom::state;
        s.Fire(OCVector(100, 100, 0), 1.0f);
        std::vector<VNEShot*> v = shots();
        ASSERT_EQ(v.size(), size_t(level > 8 ? 6 : level)) << level;
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_EQ(v[i]->kind, ESHOT_DIRECTED);
            EXPECT_EQ(v[i]->angle, 1.0f);
            // The shots share one heading and differ only in speed, by 0.25 each: a fan of three
            // flies at 1.0, 1.25 and 1.5.
            EXPECT_FLOAT_EQ(std::sqrt(ocDot(v[i]->velocity, v[i]->velocity)), 1.0f + 0.25f * float(i));
        }
        // The whole fan shares one flash, and it must leave the random state alone, or later draws
        // would shift.
        EXPECT_EQ(count(LAYER_FRONT), 1);
        EXPECT_EQ(GameRandom::state, before);
        OruBehave::DeleteAll();
    }
}

TEST_F(VNEShooterTest, OneRingPerSetEvenlySpread) {
    // The sizes fit 2 * level + 3 with a cap of 48: level 22 gives 47, and level 23 would give 49
    // but is held at 48.
    for (auto [level, n] : {std::pair<int, int>{1, 5}, {22, 47}, {23, 48}, {40, 48}}) {
        VNEShooter s = at(level);
        s.Set(SHOOTER_RING, 0);
        uint32_t before = GameRandom::state;
        s.Fire(OCVector(100, 100, 0), 2.0f);
        DrawTable draws(before);
        // The one draw sets the first shot's heading; the rest follow one step
        // apart around the circle, at speed 1.5.
        float a = ringStart(draws.next());
        // Equal states mean that exactly one number was drawn. The 2.0 passed to Fire plays no
        // part in the headings.
        EXPECT_EQ(draws.stateAfter(), GameRandom::state);
        std::vector<VNEShot*> v = shots();
        ASSERT_EQ(v.size(), size_t(n)) << level;
        EXPECT_EQ(v[0]->kind, ESHOT_BALL);
        for (size_t i = 0; i < v.size(); ++i, a += 6.2831855f / float(n)) {
            EXPECT_NEAR(v[i]->velocity.x, -1.5f * std::sin(a), 1e-4f) << i;
            EXPECT_NEAR(v[i]->velocity.y, 1.5f * std::cos(a), 1e-4f) << i;
        }
        // The ring switches its own pattern off, so 300 more calls stay silent until another Set.
        EXPECT_EQ(s.pattern, SHOOTER_OFF);
        OruBehave::DeleteAll();
        EXPECT_EQ(volleys(s, 300), std::vector<int>{});
    }
}

TEST_F(VNEShooterTest, WallRingsAllHeadForTheHeroine) {
    struct Case {
        int level;
        std::vector<int> rings;
    };
    // A wall has 4 * level + 4 shots. Ring k takes 6k - 2 of them (4, 10, 16, ...) and the last
    // ring takes what is left: level 3 has 16 shots, split 4 + 10 + 2. Level 313 has an empty list
    // because only its total and its draws are checked.
    for (const Case& c : {Case{1, {4, 4}}, Case{3, {4, 10, 2}}, Case{7, {4, 10, 16, 2}},
                          Case{20, {4, 10, 16, 22, 28, 4}}, Case{313, {}}}) {
        SCOPED_TRACE(c.level);
        VNEShooter s = at(c.level);
        work.playerPos = OCVector(400, 300, 0);
        const OCVector m(100, 100, 0);
        s.Set(SHOOTER_WALL, 0);
        uint32_t before = GameRandom::state;
        s.Fire(m, 2.0f);
        std::vector<VNEShot*> v = shots();
        ASSERT_EQ(v.size(), size_t(4 * c.level + 4));
        EXPECT_EQ(count(LAYER_FRONT), int(v.size()));  // a flash at every shot
        if (c.level == 313) {
            // Each ring costs one draw. 20 full rings hold 1220 shots, so the 1256 of this level
            // need a 21st.
            EXPECT_EQ(drawsBetween(before, GameRandom::state), 21);
        } else {
            // Ring k, 24k px out, starts at the angle of the k-th draw and
            // steps evenly round by its own size.
            DrawTable draws(before);
            size_t i = 0;
            for (size_t k = 1; k <= c.rings.size(); ++k) {
                const int n = c.rings[k - 1];
                float a = ringStart(draws.next());
                // The step divides the circle by the ring's actual size, so a short last ring is
                // spread evenly too: 2 shots stand half a turn apart.
                for (int j = 0; j < n; ++j, ++i, a += 6.2831855f / float(n)) {
                    EXPECT_NEAR(v[i]->position.x, m.x - 24.0f * k * std::sin(a), 1e-3f) << k << ':' << j;
                    EXPECT_NEAR(v[i]->position.y, m.y + 24.0f * k * std::cos(a), 1e-3f) << k << ':' << j;
                }
            }
            EXPECT_EQ(draws.stateAfter(), GameRandom::state);
        }
        // The heading runs from the muzzle at (100, 100) to the heroine at (400, 300), not from
        // each shot's own place. That is why the velocities must be identical and the wall keeps
        // its shape in flight.
        const float h = std::atan2(-300.0f, 200.0f);
        for (VNEShot* shot : v) {
            EXPECT_EQ(shot->velocity.x, v[0]->velocity.x);
            EXPECT_EQ(shot->velocity.y, v[0]->velocity.y);
        }
        EXPECT_FLOAT_EQ(v[0]->velocity.x, -1.5f * std::sin(h));
        EXPECT_EQ(s.phase, 1);
        EXPECT_EQ(s.timer, 240);
        OruBehave::DeleteAll();
    }
    VNEShooter s = at(1);
    s.Set(SHOOTER_WALL, 3);
    // A reload of 240 gives a spacing of 241 calls, since the call that fires does not count down
    // as well: 3, 244, 485.
    EXPECT_EQ(volleys(s, 500), (std::vector<int>{3, 244, 485}));
}

TEST_F(VNEShooterTest, StopKeepsTheRestAndOddPatternsDoNothing) {
    VNEShooter s = at(1);
    s.Set(SHOOTER_SINGLE, 0);
    s.Fire(OCVector(0, 0, 0), 0.0f);
    // The first call fires and loads 120; this second one only counts down, leaving 119 for Stop
    // to preserve.
    s.Fire(OCVector(0, 0, 0), 0.0f);
    s.Stop();
    EXPECT_EQ(s.pattern, SHOOTER_OFF);
    EXPECT_EQ(s.phase, 1);
    EXPECT_EQ(s.timer, 119);
    OruBehave::DeleteAll();
    EXPECT_EQ(volleys(s, 200), std::vector<int>{});
    EXPECT_EQ(s.timer, 119);
    for (int pattern : {-1, 6, 100}) {
        s.Set(pattern, 5);
        EXPECT_EQ(volleys(s, 20), std::vector<int>{});
        EXPECT_EQ(s.timer, 5);  // never counts down
    }
    // A Set with a known pattern brings the shooter back to work after the unknown ones.
    s.Set(SHOOTER_SINGLE, 0);
    EXPECT_EQ(volleys(s, 1), std::vector<int>{1});
}

TEST_F(VNEShooterTest, AimedAtAHeroineOnTheMuzzleStillFires) {
    for (int pattern : {SHOOTER_AIMED, SHOOTER_WALL}) {
        VNEShooter s = at(1);
        // With the heroine exactly on the muzzle the aim has zero length, so dividing by it would
        // give velocities that are not finite.
        work.playerPos = OCVector(200, 200, 0);
        s.Set(pattern, 0);
        s.Fire(work.playerPos, 0.0f);
        std::vector<VNEShot*> v = shots();
        ASSERT_FALSE(v.empty());
        for (VNEShot* shot : v) {
            EXPECT_TRUE(std::isfinite(shot->velocity.x) && std::isfinite(shot->velocity.y));
            // Squared speeds: aimed shots fly at 3 and wall shots at 1.5.
            EXPECT_NEAR(ocDot(shot->velocity, shot->velocity), pattern == SHOOTER_AIMED ? 9.0f : 2.25f, 1e-4f);
        }
        EXPECT_GT(count(LAYER_FRONT), 0);
        OruBehave::DeleteAll();
    }
}

}  // namespace

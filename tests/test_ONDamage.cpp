/*
 * Runs the damage sweep on small circles and checks its order through one shared trace. Shots and
 * targets join a group list when constructed and leave it when destroyed, so declaring one is
 * enough to enter it in the sweep. OruEngine::oeJudgeDamage then calls BeginJudge on the active
 * members, tests the group pairs, calls OnHit on a shot whose target reports a hit, and finishes
 * with EndJudge. The lists are static, so the fixture clears them before each test.
 */
#include "engine/ONDamage.h"

#include "engine/OruEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> trace;

struct Shot : ONDamager {
    Shot(int group, std::string name, float x, float y, float r) : ONDamager(group), name(std::move(name)) {
        active = true;
        pos = OCVector(x, y);
        radius = r;
    }
    void BeginJudge() override { trace.push_back("begin " + name); }
    void EndJudge() override { trace.push_back("end " + name); }
    void OnHit() override {
        trace.push_back("onhit " + name);
        ++hits;
    }
    std::string name;
    int hits = 0;
};

struct Target : ONDamaged {
    Target(int group, std::string name, float x, float y, float r)
        : ONDamaged(group), name(std::move(name)), at(x, y), r(r) {
        active = true;
    }
    void BeginJudge() override {
        trace.push_back("begin " + name);
        // Resetting here makes the flag describe the latest sweep only.
        hit = false;
    }
    void EndJudge() override { trace.push_back("end " + name); }
    bool HitTest(ONDamager* s) override {
        // The cast holds because the damagers in these tests are all Shots.
        trace.push_back("test " + name + " by " + static_cast<Shot*>(s)->name);
        // Runs before the circle check, so a test can change the world in the middle of the pair
        // phase.
        if (onTest) onTest();
        if (!onCirclesMeet(s->pos, s->radius, at, r)) return false;
        hit = true;
        // The return value is what leads the sweep to call OnHit on the shot.
        return true;
    }
    std::string name;
    OCVector at;
    float r;
    bool hit = false;
    std::function<void()> onTest;
};

class SweepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ONDamager::ClearLists();
        ONDamaged::ClearLists();
        trace.clear();
    }
};

TEST_F(SweepTest, GroupsPairsAndPhasesInOrder) {
    // p and foe are 5 apart with radii summing to 12, so they meet; e and hero share a point. A
    // shot is not tested against its own side.
    Shot p(DAMAGER_PLAYER, "p", 0, 0, 4);
    Shot e(DAMAGER_ENEMY, "e", 100, 0, 4);
    Target hero(DAMAGED_PLAYER, "hero", 100, 0, 8);
    Target foe(DAMAGED_ENEMY, "foe", 5, 0, 8);
    OruEngine::oeJudgeDamage();
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "begin p", "begin e", "begin hero", "begin foe",  // damagers, then damaged groups 0 1 2
                         "test foe by p", "onhit p",                       // (0, 1)
                         "test hero by e", "onhit e",                      // (1, 0); (0, 2) and (1, 2) are empty
                         "end p", "end e", "end hero", "end foe"}));
    EXPECT_TRUE(hero.hit);
    EXPECT_TRUE(foe.hit);
}

TEST_F(SweepTest, OneShotHitsEveryOverlappingTargetNewestFirst) {
    Target older(DAMAGED_ENEMY, "older", 0, 0, 8);
    Target far(DAMAGED_ENEMY, "far", 500, 0, 8);
    Target newer(DAMAGED_ENEMY, "newer", 3, 0, 8);
    Shot s(DAMAGER_PLAYER, "s", 0, 0, 2);
    trace.clear();
    OruEngine::oeJudgeDamage();
    std::vector<std::string> tests;
    for (auto& t : trace)
        if (t.rfind("test", 0) == 0) tests.push_back(t);
    // New members go to the head of the list, hence the reverse of construction order. A hit does
    // not use up the shot: it goes on to the remaining targets.
    EXPECT_EQ(tests, (std::vector<std::string>{"test newer by s", "test far by s", "test older by s"}));
    EXPECT_EQ(s.hits, 2);
    EXPECT_FALSE(far.hit);
}

TEST_F(SweepTest, TouchingCirclesDoNotHit) {
    Target t(DAMAGED_ENEMY, "t", 10, 0, 6);
    Shot s(DAMAGER_PLAYER, "s", 0, 0, 4);  // distance 10 = 4 + 6
    OruEngine::oeJudgeDamage();
    // The comparison is strict: a distance equal to the sum of the radii is a miss.
    EXPECT_EQ(s.hits, 0);
}

TEST_F(SweepTest, InactiveMembersAreSkippedInEveryPhase) {
    Shot s(DAMAGER_PLAYER, "s", 0, 0, 4);
    Target t(DAMAGED_ENEMY, "t", 0, 0, 4);
    Target off(DAMAGED_ENEMY, "off", 0, 0, 4);
    // The constructor switches members on, so this has to come afterwards.
    off.active = false;
    Shot idle(DAMAGER_PLAYER, "idle", 0, 0, 4);
    idle.active = false;
    OruEngine::oeJudgeDamage();
    for (auto& line : trace) {
        EXPECT_EQ(line.find("off"), std::string::npos) << line;
        EXPECT_EQ(line.find("idle"), std::string::npos) << line;
    }
    EXPECT_EQ(s.hits, 1);
}

TEST_F(SweepTest, AMemberMadeInactiveDuringThePairsGetsNoEndJudge) {
    Shot s(DAMAGER_PLAYER, "s", 0, 0, 4);
    Target a(DAMAGED_ENEMY, "a", 0, 0, 4);
    Target b(DAMAGED_ENEMY, "b", 0, 0, 4);  // newest: tested first
    // The flag is read again at each step: a was begun, but is then neither tested nor ended.
    // BeginJudge is therefore no promise of a later EndJudge.
    b.onTest = [&] { a.active = false; };
    OruEngine::oeJudgeDamage();
    EXPECT_EQ(trace, (std::vector<std::string>{"begin s", "begin b", "begin a", "test b by s", "onhit s", "end s",
                                               "end b"}));
}

TEST_F(SweepTest, LeavingAGroupUnlinksAnywhereInTheList) {
    auto* a = new Target(DAMAGED_ENEMY, "a", 0, 0, 1);
    auto* b = new Target(DAMAGED_ENEMY, "b", 0, 0, 1);
    auto* c = new Target(DAMAGED_ENEMY, "c", 0, 0, 1);
    // From the head the list runs c, b, a. The deletions take the middle, then the head, then the
    // sole member left, which covers the different ways of relinking.
    delete b;
    EXPECT_EQ(ONDamaged::groupHead[DAMAGED_ENEMY], c);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->prev, c);
    delete c;
    EXPECT_EQ(ONDamaged::groupHead[DAMAGED_ENEMY], a);
    EXPECT_EQ(a->prev, nullptr);
    delete a;
    EXPECT_EQ(ONDamaged::groupHead[DAMAGED_ENEMY], nullptr);
}

}  // namespace

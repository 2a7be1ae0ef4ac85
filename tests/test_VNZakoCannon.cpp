#include "actors/VNZakoCannon.h"

#include "actors/VNEShot.h"
#include "devices/OruWave.h"
#include "game/GameDefs.h"
#include "support/Debris.h"
#include "support/World.h"

#include <cmath>

namespace {

class VNZakoCannonTest : public SoundWorldTest {
protected:
    void clearShots() {
        for (int layer : {LAYER_ENEMY_SHOT, LAYER_FRONT})
            while (OruBehave* o = OruBehave::Head(layer)) delete o;
    }
};

const float kPi = 3.1415927f;

TEST_F(VNZakoCannonTest, TheBarrelTurnsTowardHerUnlessSheIsOnItsLineOrItsCentre) {
    struct Case {
        float px, py;
        bool turns;
    };
    for (Case c : {Case{400, 100, true}, Case{300, 500, false} /* straight behind the barrel */,
                   Case{302, 302, false} /* within 4 px */, Case{304, 300, true},
                   // exactly 4 px from the centre as it turns (before it rises), and the floats either side
                   Case{304, 300.5f, false}, Case{std::nextafter(304.0f, 0.0f), 300.5f, false},
                   Case{std::nextafter(304.0f, 400.0f), 300.5f, true}}) {
        SCOPED_TRACE(testing::Message() << c.px << " " << c.py);
        work.playerPos = OCVector(c.px, c.py, 0);
        OCVector at(300, 300.5f, 0);  // one scroll step puts it at 300
        VNZakoCannon* k = new VNZakoCannon(&at);
        k->Update();
        EXPECT_EQ(k->angle != kPi, c.turns);
        EXPECT_LE(std::fabs(k->angle - kPi), 1.0f / 32.0f + 1e-6f);
        // The first fan goes off on the first update, along the barrel as turned.
        VNEShot* s = first<VNEShot>(LAYER_ENEMY_SHOT);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->angle, k->angle);
        EXPECT_NEAR(s->position.x, 300.0f - 32.0f * std::sin(k->angle), 1e-4f);
        EXPECT_NEAR(s->position.y, 300.0f + 32.0f * std::cos(k->angle), 1e-4f);
        OruBehave::DeleteAll();
    }
}

TEST_F(VNZakoCannonTest, EightHitFramesLeaveABlinkingWreckThatStillHooks) {
    work.playerPos = OCVector(400, 100, 0);
    OCVector at(300, 400, 0);
    VNZakoCannon* k = new VNZakoCannon(&at);
    for (int i = 0; i < 7; ++i) {
        k->hit = true;
        EXPECT_TRUE(k->Update());
    }
    EXPECT_EQ(k->state, CANNON_ARMED);
    EXPECT_EQ(k->hp, 1);
    clearShots();
    k->hit = true;
    float angle = k->angle;
    const OCVector place = k->pos;
    DrawTable t(GameRandom::state);
    EXPECT_TRUE(k->Update());
    // The explosion's draws, then the items', at its place before this update's rise.
    debris::expectExplosion(t, place, 0.7f, 8);
    debris::expectItems(t, place, 3);
    EXPECT_EQ(GameRandom::state, t.stateAfter());
    EXPECT_EQ(k->state, CANNON_WRECK);
    EXPECT_FALSE(k->active);
    EXPECT_EQ(k->cell, CELL_PIN);
    EXPECT_EQ(work.score, 200u);
    EXPECT_EQ(played(SE_BOMB), 1u);
    EXPECT_EQ(count(LAYER_ITEM), 3);
    EXPECT_EQ(count(LAYER_ENEMY_SHOT), 0);
    EXPECT_EQ(k->pos.y, 396.0f);  // rose in every update, also the last
    EXPECT_NE(k->angle, angle);   // and turned before it was destroyed
    EXPECT_EQ(VNHanged::FindById(k->id), k);
    std::vector<int> cells;
    for (int i = 0; i < 32; ++i) {
        k->Update();
        cells.push_back(k->cell);
    }
    EXPECT_EQ(count(LAYER_ENEMY_SHOT), 0);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(cells[i], CELL_PIN + ((i >> 3) & 1)) << i;
    std::vector<OruSprite::Sprite2D> v = drawn(k);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].angle, 0.0f);
    delete k;
}

TEST_F(VNZakoCannonTest, DestroyedAtTheTopItGoesInTheSameUpdate) {
    OCVector at(300, -47.6f, 0);
    VNZakoCannon* k = new VNZakoCannon(&at);
    k->hp = 1;
    k->hit = true;
    frame();
    EXPECT_EQ(count(LAYER_ENEMY), 0);
    EXPECT_EQ(work.score, 200u);
    EXPECT_EQ(count(LAYER_ITEM), 3);
}

}  // namespace

// sin, cos and atan2 as the game's run-time library gives them: worked out
// in double precision and rounded to the float that keeps them, while the
// arithmetic around them stays in floats. Each argument here is one where
// the float functions give another float; the expected values were worked
// out apart from the code, with exact rational arithmetic over the double
// results.
#include "actors/VNBossMan.h"
#include "actors/VNEShooter.h"
#include "actors/VNEShot.h"
#include "actors/VNPShot.h"
#include "devices/OruSprite.h"
#include "devices/OruX.h"
#include "engine/OCVector.h"
#include "game/GameDefs.h"
#include "support/FakeD3D8.h"
#include "support/World.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The float functions, kept from being folded into the double ones.
float floatSin(float a) {
    volatile float v = a;
    return std::sin(float(v));
}
float floatCos(float a) {
    volatile float v = a;
    return std::cos(float(v));
}
float floatAtan2(float y, float x) {
    volatile float v = y, w = x;
    return std::atan2(float(v), float(w));
}

TEST(RuntimeMaths, RotateZHoldsTheDoubleResultsRounded) {
    // (0, 1, 0) turned by a holds (-sin a, cos a): the float functions give
    // other floats for both of these angles.
    for (float a : {-0x1.7dfe7p+2f, 0x1.57f6cep+0f}) {
        SCOPED_TRACE(a);
        OCVector d = OCVector::Transform(OCVector(0, 1, 0), OCMatrix::RotateZ(a));
        EXPECT_EQ(d.x, -ocSin(a));
        EXPECT_EQ(d.y, ocCos(a));
        EXPECT_TRUE(floatSin(a) != ocSin(a) || floatCos(a) != ocCos(a));
    }
}

TEST(RuntimeMaths, SinCosAtan2AreTheDoubleResultsRounded) {
    struct Case {
        const char* what;
        float got, floatFunction, want;
    };
    const Case cases[] = {
        {"sin", ocSin(0x1.d12ed2p-12f), floatSin(0x1.d12ed2p-12f), 0x1.d12edp-12f},
        {"sin", ocSin(-0x1.7dfe7p+2f), floatSin(-0x1.7dfe7p+2f), 0x1.3ccb8ap-2f},
        {"cos", ocCos(0x1.57f6cep+0f), floatCos(0x1.57f6cep+0f), 0x1.cd493cp-3f},
        {"cos", ocCos(0x1.d52dc6p+0f), floatCos(0x1.d52dc6p+0f), -0x1.0929c8p-2f},
        {"atan2", ocAtan2(200.0f, 24.5f), floatAtan2(200.0f, 24.5f), 0x1.72eb5ap+0f},
        {"atan2", ocAtan2(200.0f, 149.0f), floatAtan2(200.0f, 149.0f), 0x1.dc6aep-1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(c.floatFunction, c.want);  // the case tells the two apart
        EXPECT_EQ(c.got, c.want);
    }
    OCVector d = ocDir(0x1.57f6cep+0f);
    EXPECT_EQ(d.y, 0x1.cd493cp-3f);
    EXPECT_EQ(d.x, -ocSin(0x1.57f6cep+0f));
}

// A product rounded once, also where the double product lands exactly
// halfway between two floats and rounding it again would go the wrong way.
TEST(RuntimeMaths, AProductWithADoubleResultIsRoundedOnce) {
    struct Case {
        double v;
        float k, want, twice;
    };
    const Case cases[] = {
        {0x1.5555595555555p-2, 3.0f, 0x1.000002p+0f, 0x1.000004p+0f},
        {0x1.1a7b9b9611a7cp-8, 232.0f, 0x1.000006p+0f, 0x1.000004p+0f},
        {0x1.c71c771c71c71p-4, 9.0f, 0x1.000002p+0f, 0x1.000004p+0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(float(c.v * double(c.k)), c.twice);
        EXPECT_EQ(ocMul(c.v, c.k), c.want);
        EXPECT_EQ(ocMul(-c.v, c.k), -c.want);
    }
    EXPECT_EQ(ocMul(0.75, 3.0f), 2.25f);
    EXPECT_EQ(ocMul(0.1, 10.0f), 1.0f);
}

class RuntimeMathsWorld : public WorldTest {};

TEST_F(RuntimeMathsWorld, ShotsFlyAlongTheDoubleDirection) {
    // The heroine's shot: 16 times the direction of its angle.
    VNPShot* p = new VNPShot(OCVector(320, 240, 0), 0x1.d12ed2p-12f);
    EXPECT_EQ(p->velocity.x, -0x1.d12edp-8f);
    EXPECT_NE(p->velocity.x, 16.0f * -floatSin(0x1.d12ed2p-12f));
    EXPECT_EQ(p->velocity.y, 0x1.fffffcp+3f);
    // An enemy shot at speed 3.
    VNEShot* e = new VNEShot(ESHOT_DIRECTED, OCVector(100, 100, 0), 0x1.57f6cep+0f, 3.0f);
    EXPECT_EQ(e->velocity.y, 0x1.59f6ecp-1f);
    EXPECT_NE(e->velocity.y, 3.0f * floatCos(0x1.57f6cep+0f));
}

TEST_F(RuntimeMathsWorld, AnAimedShotTakesTheDoubleHeading) {
    const float dy[] = {24.5f, 149.0f};
    const float want[] = {0x1.72eb5ap+0f, 0x1.dc6aep-1f};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(dy[i]);
        work.playerPos = OCVector(120.0f, 100.0f + dy[i], 0.0f);  // 200 left of the muzzle
        VNEShooter s;
        s.Set(SHOOTER_AIMED, 0);
        s.Fire(OCVector(320, 100, 0), 0.0f);
        VNEShot* shot = first<VNEShot>(LAYER_ENEMY_SHOT);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->angle, want[i]);
        EXPECT_NE(shot->angle, floatAtan2(200.0f, dy[i]));
        OruBehave::DeleteAll();
    }
}

TEST_F(RuntimeMathsWorld, TheBossTargetMultipliesTheUnroundedSine) {
    VNBossMan* b = new VNBossMan();
    b->angle = 0x1.3c5664p-1f;
    ASSERT_TRUE(b->Update());
    // Rounding sin and cos to floats before the products by 232 gives
    // 0x1.7336aap+7 and 0x1.ad1c12p+8.
    EXPECT_EQ(b->target.x, 0x1.7336a8p+7f);
    EXPECT_EQ(b->target.y, 0x1.ad1c1p+8f);
}

// A turned sprite's half axes: each product of the double cos or sin and the
// float half size rounded to a float.
TEST(RuntimeMathsSprite, TurnedCornersUseTheUnroundedSineAndCosine) {
    fake::Direct3D d3d;
    fake::install(&d3d);
    OruX::oxInitializeX(nullptr, true, true, 640, 480, false, 0, 60);
    OruX::oxInitializeTexture(5);
    InitializeOruSprite(238, 4096, 4096, 0, 5, 0.0);
    gOruSprite->SetCell(1, 3, 512, 0, 0, 16, 12);
    gOruSprite->Put2D(1, 100, 50, 0x1.589376p-1f, 1.5f, 1.5f, 0xFFFFFFFFu);  // half axes 12 by 9
    gOruSprite->Flush2D();
    ASSERT_EQ(d3d.device.draws.size(), 1u);
    const OruSprite::Vertex& tl = d3d.device.draws[0].vertices.at(0);
    // With sin and cos rounded first: (0x1.80e7fep+6, 0x1.1bdbecp+5).
    EXPECT_EQ(tl.x, 0x1.80e7fcp+6f);
    EXPECT_EQ(tl.y, 0x1.1bdbeep+5f);
    DisposeOruSprite();
    OruX::oxDisposeTexture();
    OruX::oxDisposeX();
    fake::restore();
}

}  // namespace

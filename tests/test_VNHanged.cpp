#include "actors/VNHanged.h"

#include "actors/VNPin.h"
#include "engine/OruBehave.h"
#include "devices/VNAssets.h"
#include "game/VNWork.h"
#include "support/TestUtil.h"

#include <vector>

namespace {

struct Hook : VNHanged {
    Hook(float x, float y, float r) : at(x, y, 0), r(r) {}
    const OCVector* GetPosition() override { return &at; }
    float GetRadius() override { return r; }
    OCVector at;
    float r;
};

TEST(VNHanged, EmptyRegistryFindsNothing) {
    OCVector p(0, 0, 0);
    EXPECT_EQ(VNHanged::FindNear(&p, 32.0f), 0);
    EXPECT_EQ(VNHanged::FindById(0), nullptr);
    EXPECT_EQ(VNHanged::FindById(1), nullptr);
}

TEST(VNHanged, TheNewestInReachWinsNotTheNearest) {
    Hook nearOld(100, 100, 16);
    Hook farNew(140, 100, 16);  // 40 px away, still within 16 + 32
    Hook outOfReach(300, 300, 16);
    OCVector p(100, 100, 0);
    EXPECT_EQ(VNHanged::FindNear(&p, 32.0f), farNew.id);
    EXPECT_GT(farNew.id, nearOld.id);
    EXPECT_EQ(VNHanged::FindById(nearOld.id), &nearOld);
}

TEST(VNHanged, ExactlyAtReachIsOut) {
    Hook h(48, 0, 16);
    OCVector at(0, 0, 0);
    EXPECT_EQ(VNHanged::FindNear(&at, 32.0f), 0);
    OCVector hair(0.01f, 0, 0);
    EXPECT_EQ(VNHanged::FindNear(&hair, 32.0f), h.id);
}

TEST(VNHanged, IdsAreNeverReusedAndGoneObjectsAreNotFound) {
    int oldId;
    {
        Hook h(0, 0, 16);
        oldId = h.id;
    }
    Hook again(0, 0, 16);
    EXPECT_EQ(again.id, oldId + 1);
    EXPECT_EQ(VNHanged::FindById(oldId), nullptr);
    EXPECT_EQ(VNHanged::lastId, again.id);
}

TEST(VNHanged, UnlinksFromAnyPlace) {
    auto* a = new Hook(0, 0, 1);
    auto* b = new Hook(0, 0, 1);
    auto* c = new Hook(0, 0, 1);
    int ids[3] = {a->id, b->id, c->id};
    delete b;
    EXPECT_EQ(VNHanged::FindById(ids[0]), a);
    EXPECT_EQ(VNHanged::FindById(ids[1]), nullptr);
    delete c;
    delete a;
    EXPECT_EQ(VNHanged::head, nullptr);
}

class VNPinTest : public ::testing::Test {
protected:
    void SetUp() override { OruBehave::ResetLists(); }
    void TearDown() override { OruBehave::DeleteAll(); }
    TempDir dir;
    VNWork work;
};

TEST_F(VNPinTest, RisesWithTheScrollAndLeavesAboveMinusEight) {
    OCVector at(120, -7.5f, 0);  // 0.5 a frame: -8.0 stays, -8.5 goes
    auto* pin = new VNPin(&at);
    EXPECT_EQ(pin->GetRadius(), 16.0f);
    OruBehave::UpdateLayer(pin->layer);
    ASSERT_EQ(OruBehave::Head(pin->layer), pin);
    EXPECT_EQ(pin->pos.y, -8.0f);
    int id = pin->id;
    const int layer = pin->layer;  // the pin is gone after this update
    OruBehave::UpdateLayer(layer);
    EXPECT_EQ(OruBehave::Head(layer), nullptr);
    EXPECT_EQ(VNHanged::FindById(id), nullptr);
}

TEST_F(VNPinTest, BlinksEverySixteenUpdates) {
    OCVector at(120, 400, 0);
    auto* pin = new VNPin(&at);
    std::vector<int> cells;
    for (int i = 0; i < 48; ++i) {
        pin->Update();
        cells.push_back(pin->cell);
    }
    for (int i = 0; i < 48; ++i) EXPECT_EQ(cells[i], CELL_PIN + (i / 16) % 2) << "update " << i + 1;
}

}  // namespace

/*
 * Tests of the registry of things the heroine can hang from, and of the pin, one such thing. An
 * object joins the registry when constructed and leaves it when destroyed; FindNear answers with
 * an id and FindById turns an id back into a pointer. Ids outlive their objects, so a holder of an
 * old id gets null and not a dangling pointer. The registry is static and shared by the tests, so
 * each one must destroy what it made.
 */
#include "actors/VNHanged.h"

#include "actors/VNPin.h"
#include "engine/OruBehave.h"
#include "devices/VNAssets.h"
#include "game/VNWork.h"
#include "support/TestUtil.h"

#include <memory>
#include <vector>

namespace {

// A minimal registered object: it answers the two virtual calls with a fixed point and radius, so
// that reach can be tested without an actor.
struct Hook : VNHanged {
    Hook(float x, float y, float r) : at(x, y, 0), r(r) {}
    const OCVector* GetPosition() override { return &at; }
    float GetRadius() override { return r; }
    OCVector at;
    float r;
};

TEST(VNHanged, EmptyRegistryFindsNothing) {
    OCVector p(0, 0, 0);
    // 0 stands for nothing found, so it must not be the id of an object.
    EXPECT_EQ(VNHanged::FindNear(&p, 32.0f), 0);
    EXPECT_EQ(VNHanged::FindById(0), nullptr);
    EXPECT_EQ(VNHanged::FindById(1), nullptr);
}

TEST(VNHanged, TheNewestInReachWinsNotTheNearest) {
    // Around (100, 100) with reach 16 + 32: N at the point, F 40 px off and
    // still in reach, O out of reach. Made in the order given; the one found
    // is the last made among those in reach.
    const OCVector at[3] = {OCVector(100, 100, 0), OCVector(140, 100, 0), OCVector(200, 100, 0)};
    enum { N, F, O };
    struct Case {
        std::vector<int> order;
        int found;
    };
    // In the first case F wins although N lies exactly on the point. In the third the newest, O,
    // is out of reach, so the search goes on to F.
    for (const Case& c : {Case{{N, F}, F}, Case{{F, N}, N}, Case{{N, F, O}, F}, Case{{F, O, N}, N}, Case{{O, N, F}, F}}) {
        // The hooks are held by pointer so that their addresses stay put when the vector grows,
        // since the registry refers to them by address. They leave it at the end of each case.
        std::vector<std::unique_ptr<Hook>> hooks;
        int want = 0;
        for (int k : c.order) {
            hooks.push_back(std::make_unique<Hook>(at[k].x, at[k].y, 16));
            if (k == c.found) want = hooks.back()->id;
        }
        OCVector p(100, 100, 0);
        EXPECT_EQ(VNHanged::FindNear(&p, 32.0f), want) << c.order.size() << " hooks, first " << c.order[0];
        for (auto& h : hooks) EXPECT_EQ(VNHanged::FindById(h->id), h.get());
    }
}

TEST(VNHanged, ExactlyAtReachIsOut) {
    // The reach is the sum of both radii, 16 + 32 = 48, and the distance must be less than that.
    // Moving the point by 0.01 brings it to 47.99.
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
    // The ids are copied first because an object's members may not be read once it is deleted.
    int ids[3] = {a->id, b->id, c->id};
    // The middle object goes first, then the newest, then the only one left, so each kind of
    // unlinking is used and the list must end up empty.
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
    // Objects still in the layers are deleted here, before the fixture's own members such as work
    // are destroyed.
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
    // Removal by the layer update must also take the pin out of the registry.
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
    // Updates 1 to 16 show the first cell, 17 to 32 the second and 33 to 48 the first again. At
    // 0.5 px per update the pin rises only 24 px, so it stays on screen.
    for (int i = 0; i < 48; ++i) EXPECT_EQ(cells[i], CELL_PIN + (i / 16) % 2) << "update " << i + 1;
}

}  // namespace

/*
 * Pins down how the layered object lists behave while they change during a walk. A Probe joins its
 * layer on construction and logs its calls to a shared list; its scripted update can create or
 * delete others. Layers are walked from 0 upwards and, within a layer, from oldest to newest. The
 * lists are static and own heap objects, so the fixture resets them before a test and deletes what
 * is left after it.
 */
#include "engine/OruBehave.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;

// An object whose update runs a scripted action.
class Probe : public OruBehave {
public:
    Probe(int layer, std::string name) : OruBehave(layer), name(std::move(name)) {}
    ~Probe() override { calls.push_back("~" + name); }
    bool Update() override {
        calls.push_back(name);
        // Without a script the object stays alive, since false asks the walk to delete it.
        return onUpdate ? onUpdate() : true;
    }
    void PostUpdate() override { calls.push_back("post " + name); }
    void Draw() override { calls.push_back("draw " + name); }
    std::string name;
    std::function<bool()> onUpdate;
};

class OruBehaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        OruBehave::ResetLists();
        calls.clear();
    }
    void TearDown() override { OruBehave::DeleteAll(); }
    void walkAll() {
        for (int l = 0; l < OB_LAYER_COUNT; ++l) OruBehave::UpdateLayer(l);
    }
};

TEST_F(OruBehaveTest, DeletingTheNextObjectSkipsIt) {
    auto* a = new Probe(5, "A");
    auto* b = new Probe(5, "B");
    new Probe(5, "C");
    // B is the very object the walk would visit next, so a next pointer saved earlier and not
    // updated would point to freed memory.
    a->onUpdate = [b] {
        delete b;
        return true;
    };
    walkAll();
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "~B", "C"}));
}

TEST_F(OruBehaveTest, FalseDeletesAtOnceAndTheWalkGoesOn) {
    auto* a = new Probe(3, "A");
    new Probe(3, "B");
    a->onUpdate = [] { return false; };
    walkAll();
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "~A", "B"}));
    calls.clear();
    walkAll();
    EXPECT_EQ(calls, (std::vector<std::string>{"B"}));
}

TEST_F(OruBehaveTest, CreationByTheLastObjectWaitsForTheNextWalk) {
    auto* a = new Probe(7, "A");
    a->onUpdate = [a] {
        // Acts once only; otherwise the second walk would create another N.
        a->onUpdate = nullptr;
        new Probe(7, "N");
        return true;
    };
    walkAll();
    // N now follows A in the list, yet the walk ends, as nothing came after A when its update
    // began.
    EXPECT_EQ(calls, (std::vector<std::string>{"A"}));
    calls.clear();
    walkAll();
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "N"}));
}

TEST_F(OruBehaveTest, CreationByTheFirstOfTwoIsUpdatedInTheSameWalk) {
    auto* a = new Probe(7, "A");
    new Probe(7, "B");
    a->onUpdate = [a] {
        a->onUpdate = nullptr;
        new Probe(7, "N");
        return true;
    };
    walkAll();
    // Here B still lies ahead, and by the time the walk passes it, N is its successor.
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "N"}));
}

TEST_F(OruBehaveTest, CreationInLaterAndEarlierLayers) {
    auto* a = new Probe(5, "A");
    a->onUpdate = [a] {
        a->onUpdate = nullptr;
        new Probe(9, "later");
        new Probe(2, "earlier");
        return true;
    };
    walkAll();
    // Layer 9 is still to come in this walk, while layer 2 has already gone by.
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "later"}));
    calls.clear();
    walkAll();
    EXPECT_EQ(calls, (std::vector<std::string>{"earlier", "A", "later"}));
}

TEST_F(OruBehaveTest, PostUpdateAndDrawWalkInOrderAndDeleteNothing) {
    new Probe(1, "A");
    new Probe(0, "B");
    new Probe(1, "C");
    for (int l = 0; l < OB_LAYER_COUNT; ++l) OruBehave::PostUpdateLayer(l);
    OruBehave::DrawLayer(1);
    // B was created second but is in layer 0, so it comes first; A and C keep their creation
    // order.
    EXPECT_EQ(calls, (std::vector<std::string>{"post B", "post A", "post C", "draw A", "draw C"}));
}

TEST_F(OruBehaveTest, DeleteAllTakesLayerZeroFirstOldestFirst) {
    OruBehave::DeleteAll();  // empty world: nothing happens
    EXPECT_TRUE(calls.empty());
    new Probe(4, "X");
    new Probe(0, "A");
    new Probe(0, "B");
    OruBehave::DeleteAll();
    EXPECT_EQ(calls, (std::vector<std::string>{"~A", "~B", "~X"}));
    for (int l = 0; l < OB_LAYER_COUNT; ++l) EXPECT_EQ(OruBehave::Head(l), nullptr);
}

TEST_F(OruBehaveTest, ADestructorDeletingAnotherObjectIsSafe) {
    auto* owner = new Probe(2, "owner");
    auto* part = new Probe(2, "part");
    struct Owner : Probe {
        Owner(Probe* p) : Probe(1, "O"), part(p) {}
        // This runs before the base destructor logs ~O, so ~part is logged first. The deleted part
        // must also unlink itself from layer 2, or DeleteAll would reach it again.
        ~Owner() override { delete part; }
        Probe* part;
    };
    new Owner(part);
    (void)owner;
    OruBehave::DeleteAll();
    EXPECT_EQ(calls, (std::vector<std::string>{"~part", "~O", "~owner"}));
}

}  // namespace

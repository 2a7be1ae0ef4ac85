/*
 * Checks the list of reference-counted scratch objects: constructing one puts it on the list, and
 * it is deleted by its last release or by disposing of the whole list. Grip notes its id in
 * deleted when destroyed, which makes the deletions and their order visible.
 */
#include "engine/OruScratch.h"

#include "engine/DebugLog.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

std::vector<int> deleted;

struct Grip : OruScratch {
    explicit Grip(int id) : id(id) {}
    ~Grip() override { deleted.push_back(id); }
    int id;
};

class OruScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        deleted.clear();
        // The log has to be in place first, because initializing already writes a line to it.
        gDebugLog = &log;
        OruScratch::osInitializeScratch();
    }
    void TearDown() override {
        OruScratch::osDisposeScratch();
        gDebugLog = nullptr;
    }
    std::ostringstream log;
};

TEST_F(OruScratchTest, SharedGripIsDeletedByItsLastHolder) {
    Grip* g = new Grip(1);
    osTake(g);
    osTake(g);
    // A new object starts with one reference, held by its creator, so two takes make three.
    EXPECT_EQ(g->refCount, 3);
    EXPECT_EQ(OruScratch::osmCount, 1);
    osRelease(g);
    osRelease(g);
    EXPECT_TRUE(deleted.empty());
    osRelease(g);
    EXPECT_EQ(deleted, std::vector<int>{1});
    EXPECT_EQ(OruScratch::osmCount, 0);
    osRelease(nullptr);  // a holder without a grip releases nothing
}

TEST_F(OruScratchTest, DisposeLogsSurvivorsAndDeletesNewestFirst) {
    Grip* a = new Grip(1);
    new Grip(2);
    new Grip(3);
    osTake(a);  // left with two references
    log.str("");
    OruScratch::osDisposeScratch();
    EXPECT_EQ(log.str(), "<OruScratch::osDisposeScratch>\n osmCount = 3\n");
    // Disposal ignores the counts: object 1 still has two references and is deleted all the same.
    EXPECT_EQ(deleted, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(OruScratch::osmHead, nullptr);
    EXPECT_EQ(OruScratch::osmCount, 0);
}

TEST_F(OruScratchTest, CleanSceneEndLogsZero) {
    osRelease(new Grip(7));
    log.str("");
    OruScratch::osDisposeScratch();
    EXPECT_EQ(log.str(), "<OruScratch::osDisposeScratch>\n osmCount = 0\n");
}

TEST_F(OruScratchTest, InitializeForgetsWithoutDeleting) {
    Grip* g = new Grip(9);
    log.str("");
    OruScratch::osInitializeScratch();
    EXPECT_EQ(log.str(), "<OruScratch::osInitializeScratch>\n");
    EXPECT_EQ(OruScratch::osmCount, 0);
    EXPECT_TRUE(deleted.empty());
    // The forgotten grip is still a valid object; free it by hand.
    OruScratch::osmHead = g;
    OruScratch::osmCount = 1;
}

}  // namespace

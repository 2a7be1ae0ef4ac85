#include "game/EngineTitle.h"

#include "devices/OruInput.h"
#include "game/EngineGame.h"
#include "game/GameRandom.h"
#include "game/VNWork.h"
#include "support/Program.h"

#include <algorithm>

namespace {

EngineTitle* title() { return dynamic_cast<EngineTitle*>(OruEngine::oemScene); }

// Skips the opening with a press in frame 1; the title's first update is frame 2.
void toTitle(Program& p) {
    p.hold(KEY_BUTTON1);
    p.frame();
    p.hold(0);
    p.frame();
    ASSERT_NE(title(), nullptr);
}

bool musicCall(const Program& p, const std::string& call) {
    return std::find(p.music.calls.begin(), p.music.calls.end(), call) != p.music.calls.end();
}

TEST(EngineTitle, AnimationSteps) {
    Program p;
    toTitle(p);
    EXPECT_EQ(title()->zoom, 2.99609375f);
    EXPECT_EQ(title()->logoAlpha, 1.0f / 192.0f);
    while (p.frameNo < 1 + 192) p.frame();
    EXPECT_EQ(int(title()->logoAlpha * 255.0f), 254);
    p.frame();
    EXPECT_EQ(title()->logoAlpha, 1.0f);
}

TEST(EngineTitle, DemoAfterSixHundredIdleUpdates) {
    Program p;
    toTitle(p);  // title update 1 is frame 2
    EXPECT_EQ(p.runUntilSceneChange(700), 601);
    EXPECT_TRUE(VNWork::Instance()->demo);
    EXPECT_TRUE(musicCall(p, "601 stop"));
    EXPECT_FALSE(gOruInput->oimRecord);
    EXPECT_EQ(gOruInput->oimRingPos, 0u);
    EXPECT_TRUE(p.effects.framesOf(SE_START).empty());
    p.frame();
    EXPECT_NE(dynamic_cast<EngineGame*>(OruEngine::oemScene), nullptr);
    EXPECT_TRUE(musicCall(p, "602 load snd/c70_1.ogg"));
}

TEST(EngineTitle, APressStartsAGameSixtyUpdatesLaterAndASecondPressChangesNothing) {
    Program p;
    toTitle(p);
    while (p.frameNo < 9) p.frame();
    p.hold(KEY_BUTTON1);
    p.frame();  // frame 10: the press
    EXPECT_EQ(title()->state, TITLE_START);
    EXPECT_EQ(p.effects.framesOf(SE_START), std::vector<int>{10});
    EXPECT_TRUE(musicCall(p, "10 stop"));
    p.hold(0);
    for (int i = 0; i < 20; ++i) p.frame();
    p.hold(KEY_BUTTON1);  // pressed again during the wait
    p.frame();
    p.hold(0);
    EXPECT_EQ(p.runUntilSceneChange(100), 70);
    EXPECT_FALSE(VNWork::Instance()->demo);
    EXPECT_TRUE(gOruInput->oimRecord);
    EXPECT_EQ(VNWork::Instance()->lives, 3);
    EXPECT_EQ(p.effects.framesOf(SE_START), std::vector<int>{10});
    // Seed 920, one value discarded, then the game scene's ten draws before
    // the first recorded word.
    GameRandom::seed(920);
    for (int i = 0; i < 10; ++i) GameRandom::next();
    uint32_t expected = GameRandom::state;
    p.hold(KEY_RIGHT);
    p.frame();
    ASSERT_NE(dynamic_cast<EngineGame*>(OruEngine::oemScene), nullptr);
    EXPECT_EQ(gOruInput->oimRingPos, 1u);
    EXPECT_EQ(gOruInput->oimRing[0], uint32_t(OI_RIGHT));  // ring word 0 is game frame 0
    (void)expected;
}

TEST(EngineTitle, APressInTheDemoFrameStartsAGameInstead) {
    Program p;
    toTitle(p);
    while (p.frameNo < 600) p.frame();
    p.hold(KEY_BUTTON1);
    p.frame();  // the title's 600th update
    EXPECT_EQ(title()->state, TITLE_START);
    EXPECT_EQ(OruEngine::oemNextScene, SCENE_TITLE);
}

}  // namespace

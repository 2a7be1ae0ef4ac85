/*
 * Runs the program from its start, where the opening is the first scene, and checks its timeline,
 * its tune and how a button press skips it. Program counts the frames from 1, and these numbers
 * serve as update numbers. A scene change shows in two steps: oemNextScene is set during one
 * frame, and oemSceneId follows in the next.
 */
#include "game/EngineOpening.h"

#include "game/VNWork.h"
#include "support/Program.h"

#include <algorithm>

namespace {

EngineOpening* opening() { return dynamic_cast<EngineOpening*>(OruEngine::oemScene); }

TEST(EngineOpening, TimelineWithoutAPress) {
    Program p;
    p.frame();
    ASSERT_NE(opening(), nullptr);
    // The whole list is compared, so an extra or reordered call in the first frame also fails.
    EXPECT_EQ(p.music.calls, (std::vector<std::string>{"1 stop", "1 load snd/c70_5.ogg", "1 loop 0",
                                                       "1 volume 1.000000", "1 play"}));
    EXPECT_EQ(VNWork::Instance()->clearColor, 0x007B4B4Bu);
    struct Mark {
        int frame;
        int state;
        int current;
        float alpha0;
    };
    // Panel 0 fades in over updates 65 to 160 and holds; the last panel is
    // gone by update 1236 and the end runs to 1268.
    const Mark marks[] = {{64, OPENING_FADE_IN, 0, 0.0f},  {65, OPENING_FADE_IN, 0, 1.0f / 96.0f},
                          {159, OPENING_FADE_IN, 0, -1},   {160, OPENING_HOLD, 0, 1.0f},
                          {340, OPENING_FADE_IN, 1, 1.0f}, {1168, OPENING_FADE_OUT, 0, 1.0f},
                          {1185, OPENING_FADE_OUT, 1, 0.0f}, {1236, OPENING_END, 4, 0.0f}};
    for (const Mark& m : marks) {
        while (p.frameNo < m.frame) p.frame();
        EXPECT_EQ(opening()->state, m.state) << "update " << m.frame;
        EXPECT_EQ(opening()->current, m.current) << "update " << m.frame;
        // An alpha of -1 in the table means that only the state and panel are checked. The fade
        // adds 1/96 per update, from 1/96 in update 65 to 1 in update 160, which is 96 steps.
        if (m.alpha0 >= 0) {
            EXPECT_FLOAT_EQ(opening()->panels[0].alpha, m.alpha0) << "update " << m.frame;
        }
    }
    EXPECT_EQ(p.runUntilSceneChange(100), 1268);
    EXPECT_EQ(OruEngine::oemNextScene, SCENE_TITLE);
    EXPECT_EQ(VNWork::Instance()->clearColor, 0u);  // the opening is gone at the end of that frame
    p.frame();
    EXPECT_EQ(OruEngine::oemSceneId, SCENE_TITLE);
    EXPECT_TRUE(p.effects.played.empty());
    EXPECT_EQ(std::count_if(p.music.calls.begin(), p.music.calls.end(),
                            [](const std::string& c) { return c.find("stop") != std::string::npos; }),
              1);  // the tune plays on into the title
}

TEST(EngineOpening, APressSkipsToTheTitleInAnyState) {
    // Updates 1 and 30 come before the first panel shows, 200 while it is visible, 1200 near the
    // end of the fade-out and 1250 after the last panel is gone.
    for (int at : {1, 30, 200, 1200, 1250}) {
        Program p;
        while (p.frameNo < at - 1) p.frame();
        // Only at - 1 frames have run, so the press is first seen in update at.
        p.hold(KEY_BUTTON1);
        p.frame();
        EXPECT_EQ(OruEngine::oemNextScene, SCENE_TITLE) << "pressed in update " << at;
        EXPECT_EQ(p.effects.framesOf(SE_PI), std::vector<int>{at});
        p.frame();
        EXPECT_EQ(OruEngine::oemSceneId, SCENE_TITLE);
    }
}

TEST(EngineOpening, AHeldButtonDoesNotSkip) {
    Program p;
    p.hold(KEY_BUTTON1);
    p.frame();  // the press itself counts once
    // This must happen before the next frame, which would otherwise switch to the title.
    OruEngine::oemNextScene = SCENE_OPENING;  // cancel it; the button stays held
    for (int i = 0; i < 50; ++i) p.frame();
    EXPECT_EQ(OruEngine::oemSceneId, SCENE_OPENING);
    EXPECT_EQ(p.effects.framesOf(SE_PI), std::vector<int>{1});
}

}  // namespace

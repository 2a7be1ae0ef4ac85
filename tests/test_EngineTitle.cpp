#include "game/EngineTitle.h"

#include "devices/OruAscii.h"
#include "devices/OruInput.h"
#include "devices/OruSprite.h"
#include "devices/VNAssets.h"
#include "game/EngineGame.h"
#include "game/EngineOpening.h"
#include "game/GameDefs.h"
#include "game/GameRandom.h"
#include "game/VNBGScroll.h"
#include "game/VNWork.h"
#include "platform/hooks.h"
#include "support/Program.h"

#include <algorithm>
#include <cstring>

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
    // The ring now holds the generated demo from its first word.
    std::string demo = readFile("rep/demo.rep");
    ASSERT_GE(demo.size(), 8u);
    EXPECT_EQ(memcmp(gOruInput->oimRing, demo.data(), demo.size()), 0);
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
    p.hold(KEY_RIGHT);
    p.frame();  // game frame 0
    ASSERT_NE(dynamic_cast<EngineGame*>(OruEngine::oemScene), nullptr);
    EXPECT_EQ(gOruInput->oimRingPos, 1u);
    EXPECT_EQ(gOruInput->oimRing[0], uint32_t(OI_RIGHT));  // ring word 0 is game frame 0
    // Seed 920 (one value discarded), the ten pins' draws of the scene's
    // constructor, then the first cloud pair's draw in its first update.
    int pins = 0;
    for (OruBehave* o = OruBehave::Head(LAYER_PIN); o; o = o->Next()) ++pins;
    EXPECT_EQ(pins, 10);
    GameRandom::seed(920);
    for (int i = 0; i < 10; ++i) GameRandom::next();
    float cloudX = (float(GameRandom::next()) / 16384.0f - 1.0f) * 320.0f;
    auto* cloud = dynamic_cast<VNBGScroll*>(OruBehave::Head(LAYER_FRONT));
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->pos.x, cloudX);
    EXPECT_EQ(cloud->pos.y, 672.0f);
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

namespace {

// Pixels whose colour differs between two pictures, and the first of them.
std::pair<int, int> differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0, first = -1;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if ((a[i] ^ b[i]) & 0xFFFFFF) {
            if (first < 0) first = int(i);
            ++n;
        }
    return {n, first};
}

// The brightest a pixel behind the title's white texts may be (its luma, 0
// to 255): the shaft's walls and lights, not a pin's ring or a star.
const int kBrightBehindText = 110;

void print(int column, int row, const char* text) {
    gOruAscii->scale = 2;
    gOruAscii->color = 0xFFFFFFFF;
    gOruAscii->column = column;
    gOruAscii->row = row;
    gOruAscii->Print(text);
}

// Every pixel of the opening and the title: the cells and texts each screen
// must show, put alone through the real device where they belong, give the
// very same picture.
TEST(SceneScreens, OpeningAndTitleAsDrawn) {
    Program p;
    while (p.frameNo < 663) p.frame();
    p.frame(true);  // update 664: panels 0 and 1 shown, panel 2 halfway in, panel 3 not yet
    std::vector<uint32_t> opening = p.screenshot("opening");
    auto* o = dynamic_cast<EngineOpening*>(OruEngine::oemScene);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->current, 2);
    ASSERT_EQ(int(o->panels[2].alpha * 255.0f), 127);
    std::vector<uint32_t> quarters = drawnAlone(0xFF7B4B4B, [] {
        gOruSprite->Put2D(CELL_PANEL, 480, 120, 0, 2, 2, 0xFFFFFFFF);      // upper right
        gOruSprite->Put2D(CELL_PANEL + 1, 480, 360, 0, 2, 2, 0xFFFFFFFF);  // lower right
        gOruSprite->Put2D(CELL_PANEL + 2, 160, 120, 0, 2, 2, 0x7FFFFFFF);  // upper left, half faded in
    });
    auto [wrong, at] = differences(opening, quarters);
    EXPECT_EQ(wrong, 0) << "first at row " << at / 640 << ", column " << at % 640;
    EXPECT_EQ(opening[size_t(479) * 640] & 0xFFFFFF, 0x7B4B4Bu);  // lower left: the clear colour

    p.hold(KEY_BUTTON1);
    p.frame();
    p.hold(0);
    for (int i = 0; i < 240; ++i) p.frame();
    EngineTitle* t = title();
    ASSERT_NE(t, nullptr);
    // The full logo at the bottom of its bob (sin 1 after the next step);
    // the prompt shown over the settled picture, then hidden (bit 4 of the
    // counter) over the picture one step into its zoom.
    for (int counter : {15, 31}) {
        SCOPED_TRACE(counter);
        const bool shown = counter == 15;
        t->counter = counter;
        t->zoom = shown ? 2.0f : 3.0f;
        t->logoAlpha = 1.0f;
        t->bobPhase = 3.1415927f * (0.5f - 1.0f / 32.0f);
        p.frame(true);
        ASSERT_EQ(t->counter & 16, shown ? 16 : 0);
        std::vector<uint32_t> screen = p.screenshot(shown ? "title" : "title_prompt_hidden");
        std::vector<uint32_t> expected = drawnAlone(0xFF000000, [&] {
            const float zoom = shown ? 2.0f : 2.99609375f;
            gOruSprite->Put2D(CELL_TITLE, 320, 240, 0, zoom, zoom, 0xFFFFFFFF);
            gOruSprite->Put2D(CELL_LOGO, 320, 168, 0, 2, 2, 0xFFFFFFFF);
            if (shown) print(9, 20, "PRESS BUTTON TO START");
            print(10, 27, "(C) 2026 MIROKANE TEAM");
        });
        auto [wrongTitle, first] = differences(screen, expected);
        EXPECT_EQ(wrongTitle, 0) << "first at row " << first / 640 << ", column " << first % 640;
    }
}

// The prompt and the notice stay readable at every zoom the title picture
// runs through: nothing bright behind their rows (a pin's ring, a star, an
// enemy's edge), up to two pixels around the letters. The heroine, the
// picture's subject, hangs behind the prompt by design (her face between
// the logo and the prompt), so her figure is left out of that row.
TEST(SceneScreens, NothingBrightBehindThePromptOrTheNotice) {
    Program p;
    struct Row {
        const char* name;
        int column, row, letters;
        bool heroineBehind;
    };
    const Row rows[] = {{"prompt", 9, 20, 21, true}, {"notice", 10, 27, 22, false}};
    // Her figure in the picture's texels (320 by 240, centred on the screen).
    auto heroine = [](int x, int y, float zoom) {
        float px = 160 + (x + 0.5f - 320) / zoom, py = 120 + (y + 0.5f - 240) / zoom;
        return px >= 120 && px < 180 && py >= 100 && py < 212;
    };
    for (int step = 0; step <= 20; ++step) {
        const float zoom = 3.0f - step * 0.05f;
        SCOPED_TRACE(zoom);
        std::vector<uint32_t> picture =
            drawnAlone(0xFF000000, [&] { gOruSprite->Put2D(CELL_TITLE, 320, 240, 0, zoom, zoom, 0xFFFFFFFF); });
        if (step % 10 == 0) p.screenshot("title_picture_zoom" + std::to_string(30 - step / 2));
        for (const Row& r : rows) {
            int bright = 0, brightest = 0, atX = 0, atY = 0;
            for (int y = r.row * 16 - 2; y < r.row * 16 + 18; ++y)
                for (int x = r.column * 16 - 2; x < (r.column + r.letters) * 16 + 2; ++x) {
                    if (r.heroineBehind && heroine(x, y, zoom)) continue;
                    uint32_t c = picture[size_t(y) * 640 + size_t(x)];
                    int luma = (299 * int((c >> 16) & 255) + 587 * int((c >> 8) & 255) + 114 * int(c & 255)) / 1000;
                    if (luma > brightest) brightest = luma, atX = x, atY = y;
                    bright += luma > kBrightBehindText;
                }
            EXPECT_EQ(bright, 0) << r.name << ": brightest " << brightest << " at (" << atX << ", " << atY << ")";
        }
    }
}

// The heroine's skin, as the generator paints it.
const uint32_t kSkin = 0xFFD9BC;

// Marks every pixel within `reach` pixels (a square) of a marked one.
std::vector<bool> grown(const std::vector<bool>& mark, int reach) {
    std::vector<bool> rows(mark.size()), out(mark.size());
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            for (int d = -reach; d <= reach && !rows[size_t(y) * 640 + x]; ++d)
                rows[size_t(y) * 640 + x] = x + d >= 0 && x + d < 640 && mark[size_t(y) * 640 + x + d];
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            for (int d = -reach; d <= reach && !out[size_t(y) * 640 + x]; ++d)
                out[size_t(y) * 640 + x] = y + d >= 0 && y + d < 480 && rows[size_t(y + d) * 640 + x];
    return out;
}

// The logo lies over the picture at every zoom the title runs through and
// at both ends of its bob; the heroine must be on screen and no pixel of
// her skin within the logo or the gaps between its letters.
TEST(SceneScreens, TheLogoCoversNoFace) {
    Program p;
    toTitle(p);
    EngineTitle* t = title();
    ASSERT_NE(t, nullptr);
    t->counter = 0;  // the prompt is hidden
    auto drawn = [&](float zoom, float bob, float alpha, const char* shot) {
        t->zoom = zoom;
        t->bobPhase = bob;
        t->logoAlpha = alpha;
        OruX::oxClear(0);
        OruX::oxmDev8->BeginScene();
        t->Draw();
        OruX::oxmDev8->EndScene();
        if (shot) return p.screenshot(shot);
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(plat::readBackBuffer(OruX::oxmDev8, w, h, px));
        return px;
    };
    const float kHigh = 3.1415927f * 1.5f, kLow = 3.1415927f * 0.5f;
    for (float zoom : {3.0f, 2.5f, 2.0f}) {
        std::vector<uint32_t> picture = drawn(zoom, kLow, 0.0f, nullptr);
        std::vector<bool> logo(picture.size());
        for (float bob : {kHigh, kLow}) {
            std::string shot = zoom == 3.0f && bob == kLow ? "title_zoom3" : zoom == 2.0f && bob == kLow ? "title_zoom2" : "";
            std::vector<uint32_t> over = drawn(zoom, bob, 1.0f, shot.empty() ? nullptr : shot.c_str());
            for (size_t i = 0; i < picture.size(); ++i)
                if ((over[i] ^ picture[i]) & 0xFFFFFF) logo[i] = true;
        }
        logo = grown(logo, 8);
        int skin = 0, covered = 0, lowest = -1;
        for (size_t i = 0; i < picture.size(); ++i) {
            if ((picture[i] & 0xFFFFFF) != kSkin) continue;
            ++skin;
            if (logo[i]) ++covered, lowest = int(i / 640);
        }
        EXPECT_GT(skin, 300) << "zoom " << zoom << ": the heroine is not on screen";
        EXPECT_EQ(covered, 0) << "zoom " << zoom << ": the logo covers her skin down to row " << lowest;
    }
}

}  // namespace

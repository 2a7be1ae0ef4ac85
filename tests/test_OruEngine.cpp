/*
 * Checks the life of scenes: how ids become scene objects, how a frame runs and replaces them, and
 * what is cleaned up when one ends. VNMain drives the frame through the static state of OruEngine,
 * where oemNextScene holds the request and oemSceneId the current id. Probe scenes record their
 * calls in a SceneLog, so the order of steps can be compared as text. Later tests cover the
 * objects a scene leaves behind, the debug log on disk and start-up without a graphics device.
 * Much of this state is global, so hooks and fakes are put back after use.
 */
#include "engine/OruEngine.h"

#include "devices/OruSprite.h"
#include "engine/DebugLog.h"
#include "engine/ONDamage.h"
#include "engine/OruBehave.h"
#include "engine/OruScratch.h"
#include "engine/VNMain.h"
#include "game/EngineGame.h"
#include "game/EngineOpening.h"
#include "game/EngineTitle.h"
#include "game/VNCreator.h"
#include "game/VNWork.h"
#include "devices/OruX.h"
#include "platform/hooks.h"
#include "platform/vcl.h"
#include "support/FakeInput.h"
#include "support/FakeD3D8.h"
#include "support/SceneProbe.h"
#include "support/TestUtil.h"

#include <sstream>

namespace {

typedef std::vector<std::string> Calls;

TEST(VNCreator, MakesTheThreeScenesAndNothingElse) {
    TempDir dir;
    VNWork work;  // the scenes work on the game-wide record
    VNCreator c;
    // These lie just below, just above and far beyond the valid ids 0 to 2.
    for (int id : {-1, 3, 100}) EXPECT_EQ(c.Create(id), nullptr) << id;
    OruEngine* s = c.Create(SCENE_OPENING);
    EXPECT_NE(dynamic_cast<EngineOpening*>(s), nullptr);
    delete s;
    s = c.Create(SCENE_TITLE);
    EXPECT_NE(dynamic_cast<EngineTitle*>(s), nullptr);
    delete s;
    s = c.Create(SCENE_GAME);
    EXPECT_NE(dynamic_cast<EngineGame*>(s), nullptr);
    delete s;
}

// Drives the main object's frame step with scenes that record their calls.
class FrameStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake has to be in place before VNMain is constructed, because the constructor
        // already creates the device.
        fake::install(&d3d);  // the frame step draws through a device
        main = new VNMain(false, nullptr, nullptr, true, 640, 480, 60, false);
        // No scene exists until the first frame, so setting the creator here is early enough for
        // the probes to replace the real scenes.
        OruEngine::oemCreator = &creator;
    }
    void TearDown() override {
        // Deleting main also ends a scene still alive, which writes to the log and must happen
        // while the fake device is installed.
        delete main;
        fake::restore();
    }
    Calls take() {
        Calls c = log.calls;
        log.calls.clear();
        return c;
    }
    TempDir dir;
    FakeDirectInput input;  // Escape comes from its keyboard
    fake::Direct3D d3d;
    SceneLog log;
    // Declared after log because it takes its address.
    ProbeCreator creator{&log};
    VNMain* main = nullptr;
};

TEST_F(FrameStepTest, FirstFrameCreatesTheOpeningAndRunsItsSteps) {
    // -1 means no scene has been created yet, so the opening's id 0 counts as a change.
    EXPECT_EQ(OruEngine::oemSceneId, -1);
    EXPECT_TRUE(main->Frame(true));
    EXPECT_EQ(OruEngine::oemSceneId, SCENE_OPENING);
    EXPECT_EQ(take(), (Calls{"0 ctor", "0 Update", "0 Collide", "0 PostUpdate", "0 Draw"}));
    EXPECT_TRUE(main->Frame(false));  // not drawn: everything but Draw
    EXPECT_EQ(take(), (Calls{"0 Update", "0 Collide", "0 PostUpdate"}));
}

TEST_F(FrameStepTest, ARequestFinishesTheFrameAndTheNextFrameRunsTheNewScene) {
    main->Frame(true);
    take();
    // The probe scene calls the hook with its id and the step it is running, which lets a test act
    // from inside a frame.
    log.hook = [](int id, const std::string& op) {
        if (id == 0 && op == "Update") {
            OruEngine::oemNextScene = 1;
            OruEngine::oemNextScene = 2;  // only the last write counts
        }
    };
    EXPECT_TRUE(main->Frame(true));
    // The request made in Update does not cut the frame short. The old scene finishes its steps
    // and is destroyed at the end; the new one is constructed only when the next frame starts.
    EXPECT_EQ(take(), (Calls{"0 Update", "0 Collide", "0 PostUpdate", "0 Draw", "0 dtor"}));
    EXPECT_EQ(OruEngine::oemFlags, 0);
    log.hook = nullptr;
    EXPECT_TRUE(main->Frame(false));  // an undrawn frame changes scene the same way
    EXPECT_EQ(take(), (Calls{"2 ctor", "2 Update", "2 Collide", "2 PostUpdate"}));
    EXPECT_EQ(OruEngine::oemSceneId, 2);
}

TEST_F(FrameStepTest, RequestingTheCurrentIdChangesNothing) {
    main->Frame(true);
    take();
    log.hook = [](int id, const std::string& op) {
        if (op == "Update") {
            OruEngine::oemNextScene = 1;
            // A request is just a differing id, so writing back the current one withdraws the
            // earlier 1, and the scene is neither destroyed nor restarted.
            OruEngine::oemNextScene = id;  // cancelled
        }
    };
    main->Frame(true);
    main->Frame(true);
    EXPECT_EQ(take(), (Calls{"0 Update", "0 Collide", "0 PostUpdate", "0 Draw", "0 Update", "0 Collide",
                             "0 PostUpdate", "0 Draw"}));
}

TEST_F(FrameStepTest, EscapeRunsTheWholeFrameThenDeletesTheScene) {
    main->Frame(true);
    take();
    // DirectInput marks a pressed key with the high bit of its byte.
    input.keyboard.keys[DIK_ESCAPE] = 0x80;
    // False tells the caller to stop, but the scene has had its full frame and is already gone.
    EXPECT_FALSE(main->Frame(true));
    EXPECT_EQ(take(), (Calls{"0 Update", "0 Collide", "0 PostUpdate", "0 Draw", "0 dtor"}));
    EXPECT_EQ(OruEngine::oemScene, nullptr);
}

TEST_F(FrameStepTest, AnUnknownSceneIdGivesAFrameWithoutScene) {
    main->Frame(true);
    OruEngine::oemNextScene = 7;
    // This frame still belongs to scene 0 and ends by destroying it; the next one finds that id 7
    // yields no scene.
    main->Frame(true);
    take();
    EXPECT_TRUE(main->Frame(true));
    EXPECT_TRUE(take().empty());
    // The id is kept although nothing was created, so a later request is compared with 7.
    EXPECT_EQ(OruEngine::oemSceneId, 7);
    OruEngine::oemNextScene = 1;  // a later request still works
    // Two frames are needed: one to accept the request, one to construct scene 1. With no old
    // scene to destroy, the constructor is the first call recorded.
    main->Frame(true);
    main->Frame(true);
    EXPECT_EQ(take().front(), "1 ctor");
}

// A game object that counts its instances.
struct Thing : OruBehave {
    explicit Thing(int layer) : OruBehave(layer) { ++alive; }
    ~Thing() override { --alive; }
    bool Update() override { return true; }
    void Draw() override {}
    static int alive;
};
int Thing::alive = 0;

struct Role : ONDamaged {
    Role() : ONDamaged(DAMAGED_ENEMY) {}
    void BeginJudge() override {}
    void EndJudge() override {}
    bool HitTest(ONDamager*) override { return false; }
};

TEST(OruEngineWorld, DestroyingASceneDeletesItsObjectsThenItsScratchList) {
    std::ostringstream out;
    gDebugLog = &out;
    SceneLog log;
    auto* scene = new ProbeScene(0, &log);
    new Thing(3);
    new Thing(9);
    // The pointer is not kept: the scratch object is in a global list, and the end of the scene
    // has to empty it.
    new OruScratch();  // never released: counted at scene end
    EXPECT_EQ(Thing::alive, 2);
    delete scene;
    EXPECT_EQ(Thing::alive, 0);
    EXPECT_EQ(OruScratch::osmCount, 0);
    EXPECT_EQ(out.str(),
              "<OruScratch::osInitializeScratch>\n<OruScratch::osDisposeScratch>\n osmCount = 1\n");
    gDebugLog = nullptr;
}

TEST(OruEngineWorld, ANewSceneStartsEmpty) {
    SceneLog log;
    auto* a = new ProbeScene(0, &log);
    new Thing(5);
    // Lives on the stack, so the end of the scene does not destroy it. It stands for a member
    // still linked when the next scene begins, whose lists must be empty all the same.
    Role stray;
    delete a;
    EXPECT_EQ(Thing::alive, 0);
    ProbeScene b(1, &log);
    for (int l = 0; l < OB_LAYER_COUNT; ++l) EXPECT_EQ(OruBehave::Head(l), nullptr);
    for (auto* h : ONDamaged::groupHead) EXPECT_EQ(h, nullptr);
    for (auto* h : ONDamager::groupHead) EXPECT_EQ(h, nullptr);
    EXPECT_EQ(OruScratch::osmHead, nullptr);
    ONDamaged::groupHead[DAMAGED_ENEMY] = &stray;  // let the stray leave its own list
}

TEST(VNMainLog, StartAndStopLinesWithASceneAlive) {
    TempDir dir;
    fake::Direct3D d3d;
    fake::install(&d3d);
    {
        // The block destroys the main object with its scene still alive, so the closing lines are
        // written before the file is read.
        VNMain m(true, nullptr, nullptr, true, 640, 480, 60, false);
        m.Frame(true);
    }
    fake::restore();
    std::string l = readFile("_VN_Debug.log");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. Lines on disk end in CR LF, while the string stream used earlier holds plain LF.
    EXPECT_EQ(l.rfind("Varnock Debug Log.\r\n\r\n", 0), 0u) << l;
    size_t init = l.find("<OruEngine::oeInitializeOruEngine>\r\n");
    size_t dispose = l.find("<OruEngine::oeDisposeOruEngine>\r\n");
    size_t sceneEnd = l.find("<OruScratch::osDisposeScratch>\r\n osmCount = 0\r\n");
    ASSERT_NE(init, std::string::npos);
    ASSERT_NE(dispose, std::string::npos);
    ASSERT_NE(sceneEnd, std::string::npos);
    EXPECT_LT(init, l.find("<OruScratch::osInitializeScratch>\r\n"));
    EXPECT_LT(dispose, sceneEnd);  // the last scene closes after the engine's own line
    // The closing text is 15 characters: 11 visible ones and two line ends of 2.
    EXPECT_EQ(l.substr(l.size() - 15), "\r\nEnd of Log.\r\n");
}

TEST(VNMainDevice, WithoutADeviceTheProgramSaysSoAndEndsAtTheFirstFrame) {
    TempDir dir;
    fake::Direct3D d3d;
    // Makes device creation fail while the Direct3D object itself is available.
    d3d.createResult = D3DERR_NOTAVAILABLE;
    fake::install(&d3d);
    std::vector<std::string> shown;
    // Takes the place of the message box, so the test can read the text and does not wait for a
    // click.
    plat::setMessageBoxHook([&](const char* text, const char* caption) {
        shown.push_back(std::string(caption) + ": " + text);
        return IDOK;
    });
    {
        VNMain m(false, nullptr, nullptr, true, 640, 480, 60, false);
        // The message comes from the constructor, before any frame is asked for.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("graphics device could not be created"), std::string::npos) << shown[0];
        EXPECT_EQ(gOruSprite, nullptr);
        // The first frame already returns false, so a caller's loop ends without a scene ever
        // being created.
        EXPECT_FALSE(m.Frame(true));
        EXPECT_EQ(OruEngine::oemScene, nullptr);
    }
    plat::setMessageBoxHook(nullptr);
    fake::restore();
}

TEST(VNMainDevice, ARealDeviceThatCannotBeMadeSaysWhyInTheBoxAndOnStandardError) {
    TempDir dir;
    TForm form(nullptr, "Mirokane", 640, 480);
    // A device already draws in the window: the graphics library refuses a second one.
    auto create = reinterpret_cast<LPDIRECT3DCREATE8>(GetProcAddress(LoadLibraryA("d3d8.dll"), "Direct3DCreate8"));
    ASSERT_NE(create, nullptr);
    IDirect3D8* d3d = create(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice8 *first = nullptr, *second = nullptr;
    // This device must stay alive until VNMain has tried and failed, hence its release only near
    // the end.
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, form.Handle(), 0, &pp, &first), D3D_OK);
    ASSERT_NE(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, form.Handle(), 0, &pp, &second), D3D_OK);
    // Taken from a failure provoked by hand, this reason is what the program's own attempt has to
    // report word for word.
    const std::string prefix = "no OpenGL renderer for the window: ", reason = plat::deviceFailure(d3d);
    ASSERT_EQ(reason.rfind(prefix, 0), 0u) << reason;
    // The prefix alone would not tell a user why it failed.
    ASSERT_GT(reason.size(), prefix.size()) << "the library's own words are missing";
    std::vector<std::string> shown;
    plat::setMessageBoxHook([&](const char* text, const char* caption) {
        shown.push_back(std::string(caption) + ": " + text);
        return IDOK;
    });
    // Capturing starts just before the constructor, which is where the text is written.
    testing::internal::CaptureStderr();
    {
        VNMain m(false, form.Handle(), nullptr, true, 640, 480, 60, false);
        EXPECT_EQ(OruX::oxmDev8, nullptr);
    }
    std::string told = testing::internal::GetCapturedStderr();
    plat::setMessageBoxHook(nullptr);
    first->Release();
    d3d->Release();
    const std::string expected = "Mirokane: The graphics device could not be created (OpenGL through SDL2): " + reason;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], expected);
    // Standard error may carry other output as well, so the line is searched for, while the box
    // has to match exactly.
    EXPECT_NE(told.find(expected + "\n"), std::string::npos) << told;
}

}  // namespace

// The whole program on damaged files: random settings, score table, demo
// and image files, and missing folders. It must start, run and end with
// defined values, writing a full settings file and score table back.
#include "app/Main.h"
#include "engine/OruEngine.h"
#include "game/VNWork.h"
#include "platform/hooks.h"
#include "support/FakeInput.h"
#include "support/TestUtil.h"

#include <random>

namespace {

std::string randomBytes(std::mt19937& rng, size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = char(rng() & 0xFF);
    return s;
}

TEST(Robustness, DamagedFilesEverywhere) {
    std::mt19937 rng(20261218);
    for (int round = 0; round < 3; ++round) {
        TempDir dir;
        std::string cmd = std::string("cp -r '") + RUN_DIR + "/pixel' '" + RUN_DIR + "/snd' '" + RUN_DIR + "/rep' .";
        ASSERT_EQ(system(cmd.c_str()), 0);
        // Garbage around the keys; a good Int among it keeps the drawing (and the test) short.
        writeFile("vrnk.ini", "[Screen]\n" + randomBytes(rng, 300) + "\nInt=100\nRefleshRate=\xff\xfe\n[Form]\nTop=" +
                                  randomBytes(rng, 8) + "\n");
        writeFile("score.dat", randomBytes(rng, 7 + round * 50));
        writeFile("rep/demo.rep", randomBytes(rng, 4097 + round));
        writeFile("pixel/chr.dat", randomBytes(rng, 5000));           // not an image at all
        writeFile("pixel/op.dat", readFile("pixel/op.dat").substr(0, 900));  // cut short
        if (round == 2) {
            ASSERT_EQ(system("rm -rf snd"), 0);  // no sounds or music
        }
        {
            FakeDirectInput input;
            uint32_t now = 1000;
            plat::setClock({[&] { return now; }, [&](DWORD ms) { now += ms; }});
            TApplication app;
            app.Initialize();
            TForm1* form = nullptr;
            app.CreateForm(form);
            // The opening (1268 frames), the title (600), then the demo from the damaged file.
            bool demoPlayed = false;
            for (int i = 0; i < 2400; ++i) {
                bool done = true;
                app.OnIdle(&app, done);
                ASSERT_FALSE(done) << "frame " << i;
                demoPlayed = demoPlayed || (OruEngine::oemSceneId == SCENE_GAME && VNWork::Instance()->demo);
            }
            EXPECT_TRUE(demoPlayed);
            EXPECT_EQ(form->Int, 100);
            EXPECT_EQ(form->RefleshRate, 60);
            app.DestroyForms();
            plat::resetClock();
        }
        std::string ini = readFile("vrnk.ini");
        for (const char* key : {"WindowMode=", "RefleshRate=", "Int=", "BGM=", "DebugLog=", "Top=", "Left="})
            EXPECT_NE(ini.find(key), std::string::npos) << key;
        EXPECT_EQ(readFile("score.dat").size(), 160u);
    }
}

}  // namespace

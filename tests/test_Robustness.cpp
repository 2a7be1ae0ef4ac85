// The whole program on damaged files: random settings, score table, demo
// and image files, and missing folders. It must start, run and end with
// defined values, writing a full settings file and score table back.
#include "app/Main.h"
#include "devices/OruX.h"
#include "devices/VNAssets.h"
#include "engine/OruEngine.h"
#include "game/VNWork.h"
#include "platform/hooks.h"
#include "platform/imagefile.h"
#include "platform/vcl.h"
#include "support/TestUtil.h"
#include "support/WholeProgram.h"
#include "tools/assetgen/Scramble.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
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
            WholeProgram program;
            program.start();
            TApplication& app = program.app;
            TForm1* form = program.form;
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
            EXPECT_EQ(form->Top(), 0);  // the garbage after Top= reads as the default
            EXPECT_EQ(form->Left(), 0);
        }
        // Every key written back with the value the run used, in the form the
        // next run reads: the defaults for what was missing or malformed.
        TIniFile ini("./vrnk.ini");
        const struct {
            const char* section;
            const char* key;
            const char* value;
        } written[] = {{"Screen", "WindowMode", "1"}, {"Screen", "RefleshRate", "60"}, {"Screen", "Int", "100"},
                       {"Sound", "BGM", "1"},         {"Etc", "DebugLog", "0"},        {"Form", "Top", "0"},
                       {"Form", "Left", "0"}};
        for (const auto& k : written)
            EXPECT_EQ(ini.ReadString(k.section, k.key, "(missing)"), k.value) << k.key << " in round " << round;
        EXPECT_EQ(readFile("score.dat").size(), 160u);
    }
}

// Image files that once crashed the decoder, made it loop for ever or ask
// for gigabytes. Each leaves its slot without a texture; the program starts,
// runs its message loop (which shows the window), draws its opening and
// ends on Escape.
struct DamagedImage {
    const char* image;  // in the image fuzzer's corpus
    int slot;
};
const DamagedImage kDamagedImages[] = {
    {"gif-lzw-cycle.gif", TEX_BG},    // its code table loops: the GIF decoder overran its stack
    {"title-cut-42.png", TEX_TIT},    // the title picture cut short: the PNG decoder read on for ever
    {"gif-65535x65535.gif", TEX_OP},  // 76 bytes stating 65535 by 65535: 4 GB, and 17 GB as ARGB
};

void startUpTooLong(int) {
    const char text[] = "start-up with a damaged image did not end\n";
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
    _exit(1);
}

TEST(Robustness, DamagedImageFilesLeaveTheirSlotEmptyAndTheProgramRunsToEscape) {
    for (const DamagedImage& c : kDamagedImages) {
        SCOPED_TRACE(c.image);
        TempDir dir;
        std::string cmd = std::string("cp -r '") + RUN_DIR + "/pixel' '" + RUN_DIR + "/snd' '" + RUN_DIR + "/rep' .";
        ASSERT_EQ(system(cmd.c_str()), 0);
        std::string image = readFile(std::string(SOURCE_DIR) + "/tests/fuzz/corpus/" + c.image);
        std::vector<unsigned char> stored(image.begin(), image.end());
        scrambleImage(stored);
        writeFile(VNTextureFile[c.slot], std::string(stored.begin(), stored.end()));
        {
            WholeProgram program;
            // A decoder that loops ends the test run instead of hanging it; one
            // that asks for gigabytes is refused them.
            signal(SIGALRM, startUpTooLong);
            alarm(120);
            plat::watchAllocations(256u << 20);
            program.start();
            TApplication& app = program.app;
            FakeDirectInput& input = program.input;
            EXPECT_LT(plat::largestAllocation(), size_t(16) << 20);
            plat::watchAllocations(0);
            for (int slot = 0; slot < TEX_COUNT; ++slot) {
                if (slot == c.slot)
                    EXPECT_EQ(OruX::oxmTexArray[slot], nullptr);
                else
                    EXPECT_NE(OruX::oxmTexArray[slot], nullptr) << slot;
            }
            TIdleEvent idle = app.OnIdle;
            int frames = 0, framesAfterEscape = 0;
            bool openingShown = false;
            app.OnIdle = [&](TObject* sender, bool& done) {
                if (frames == 30) {
                    std::vector<uint32_t> px;
                    int w = 0, h = 0;
                    EXPECT_TRUE(plat::readBackBuffer(OruX::oxmDev8, w, h, px));
                    // The opening clears to its own colour around its panels.
                    openingShown = std::count(px.begin(), px.end(), 0xFF7B4B4Bu) > 640 * 480 / 4;
                    input.keyboard.keys[0x01] = 0x80;  // Escape
                }
                if (frames >= 30) ++framesAfterEscape;
                ++frames;
                idle(sender, done);
                if (frames > 100) app.Terminate();  // Escape was not read
            };
            app.Run();
            EXPECT_TRUE(openingShown);
            EXPECT_EQ(framesAfterEscape, 1);
        }
        alarm(0);
        plat::watchAllocations(0);
        EXPECT_TRUE(fileExists("vrnk.ini"));
    }
}

}  // namespace

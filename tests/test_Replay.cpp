#include "app/Main.h"
#include "devices/OruInput.h"
#include "engine/OruEngine.h"
#include "game/VNWork.h"
#include "platform/hooks.h"
#include "support/FakeInput.h"
#include "support/TestUtil.h"
#include "support/WholeProgram.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

// A live game's input ring and the game-wide record, with no devices.
class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        gOruInput = new OruInput(nullptr);
        VNWork::replayClock = [](time_t* t) {
            time_t fixed = 1797499448;  // 17 December 2026, 09:24:08 UTC
            if (t) *t = fixed;
            return fixed;
        };
    }
    void TearDown() override {
        VNWork::replayClock = time;
        delete gOruInput;
        gOruInput = nullptr;
    }
    std::string words(std::initializer_list<uint32_t> ws) {
        std::string s;
        for (uint32_t w : ws)
            for (int b = 0; b < 4; ++b) s += char(w >> (8 * b));
        return s;
    }
    TempDir dir;
    VNWork work;
};

TEST_F(ReplayTest, ALiveGameSavesExactlyItsRecordedWordsUnderTheTimeOfDay) {
    mkdir("rep", 0755);
    work.StartGame(false);
    EXPECT_TRUE(gOruInput->oimRecord);
    for (uint32_t i = 0; i < 5; ++i) {
        gOruInput->oimButton = 0x100 + i;  // what the devices gave this frame
        gOruInput->oimRing[gOruInput->oimRingPos++] = gOruInput->oimButton;
    }
    gOruInput->oimRing[5] = 0xDEAD;  // beyond the recording: not saved
    work.EndGame();
    EXPECT_FALSE(gOruInput->oimRecord);
    EXPECT_EQ(readFile("rep/1217_092408.rep"), words({0x100, 0x101, 0x102, 0x103, 0x104}));
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(std::string(cwd), dir.path());  // back in the parent folder
}

TEST_F(ReplayTest, ADemoSavesNothingAndNoFolderMeansNothingHappens) {
    mkdir("rep", 0755);
    writeFile("rep/demo.rep", words({1, 2}));
    work.StartGame(true);
    work.EndGame();
    EXPECT_FALSE(fileExists("rep/1217_092408.rep"));
    ASSERT_EQ(system("rm -rf rep"), 0);
    work.StartGame(false);
    work.EndGame();  // no folder "rep": no replay, and no folder is made
    EXPECT_FALSE(fileExists("rep"));
    EXPECT_FALSE(fileExists("1217_092408.rep"));
}

TEST_F(ReplayTest, DemoLoadFillsTheRingFromItsStart) {
    mkdir("rep", 0755);
    for (uint32_t i = 0; i < 8; ++i) gOruInput->oimRing[i] = 0xAABBCCDD;
    std::string file = words({0x11, 0x22}) + std::string("\x33\x44", 2);  // ten bytes: a partial last word
    writeFile("rep/demo.rep", file);
    gOruInput->oimRingPos = 77;
    work.StartGame(true);
    EXPECT_FALSE(gOruInput->oimRecord);
    EXPECT_EQ(gOruInput->oimRingPos, 0u);
    EXPECT_EQ(gOruInput->oimRing[0], 0x11u);
    EXPECT_EQ(gOruInput->oimRing[1], 0x22u);
    EXPECT_EQ(gOruInput->oimRing[2], 0xAABB4433u);  // only its first two bytes come from the file
    EXPECT_EQ(gOruInput->oimRing[3], 0xAABBCCDDu);  // beyond the file: what the ring held
}

TEST_F(ReplayTest, ADemoLargerThanTheRingFillsOnlyTheRing) {
    mkdir("rep", 0755);
    std::string file(size_t(OI_RING_SIZE) * 4 + 64, '\x01');
    writeFile("rep/demo.rep", file);
    work.StartGame(true);
    EXPECT_EQ(gOruInput->oimRing[0], 0x01010101u);
    EXPECT_EQ(gOruInput->oimRing[OI_RING_SIZE - 1], 0x01010101u);
}

TEST_F(ReplayTest, ThroughALinkedFolderBothComeBackToTheProgramsFolder) {
    // "rep" leads into a folder elsewhere; the parent of that folder is not ours.
    ASSERT_EQ(system("mkdir -p store/replays && ln -s store/replays rep"), 0);
    writeFile("store/replays/demo.rep", words({7, 8}));
    work.StartGame(false);
    gOruInput->oimRing[gOruInput->oimRingPos++] = 0x55;
    work.EndGame();
    EXPECT_EQ(readFile("store/replays/1217_092408.rep"), words({0x55}));
    EXPECT_TRUE(fileExists("rep")) << "saving left the program in another folder";
    work.StartGame(true);
    EXPECT_EQ(gOruInput->oimRing[1], 8u);
    EXPECT_TRUE(fileExists("rep")) << "loading the demo left the program in another folder";
    char cwd[4096];
    ASSERT_NE(GetCurrentDirectoryA(sizeof cwd, cwd), 0u);
    struct stat here, ours;
    ASSERT_EQ(stat(cwd, &here), 0);
    ASSERT_EQ(stat(dir.path().c_str(), &ours), 0);
    EXPECT_EQ(here.st_ino, ours.st_ino);
}

TEST_F(ReplayTest, AReplayTheDiskCannotHoldIsRemoved) {
    mkdir("rep", 0755);
    for (long long space : {0LL, 6LL}) {  // nothing fits; the disk fills after a word and a half
        work.StartGame(false);
        for (uint32_t i = 0; i < 4; ++i) gOruInput->oimRing[gOruInput->oimRingPos++] = i;
        plat::setDiskSpace(space);
        work.EndGame();
        plat::setDiskSpace(-1);
        EXPECT_FALSE(fileExists("rep/1217_092408.rep")) << space;
        EXPECT_TRUE(fileExists("rep")) << space;  // back in the parent folder all the same
    }
    work.StartGame(false);
    gOruInput->oimRing[gOruInput->oimRingPos++] = 9;
    work.EndGame();
    EXPECT_EQ(readFile("rep/1217_092408.rep"), words({9}));
}

TEST_F(ReplayTest, MissingDemoLeavesTheRing) {
    mkdir("rep", 0755);
    gOruInput->oimRing[0] = 42;
    work.StartGame(true);
    EXPECT_EQ(gOruInput->oimRing[0], 42u);
    EXPECT_EQ(gOruInput->oimRingPos, 0u);
}

// The whole program with "rep" a link to a folder elsewhere: after saving a
// game and loading the demo it still finds its music and writes its table and
// settings at home.
TEST(ReplayProgram, ALinkedReplayFolderLeavesTheProgramAtHome) {
    TempDir dir;
    std::string cmd = std::string("cp -r '") + RUN_DIR + "/pixel' '" + RUN_DIR + "/snd' . && mkdir -p store/replays && cp '" +
                      RUN_DIR + "/rep/demo.rep' store/replays && ln -s store/replays rep";
    ASSERT_EQ(system(cmd.c_str()), 0);
    writeFile("vrnk.ini", "[Screen]\nInt=1000\n");  // hardly any drawing keeps the run short
    WholeProgram program;
    program.start();
    FakeDirectInput& input = program.input;
    TApplication& app = program.app;
    auto runUntil = [&](auto done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) {
            input.keyboard.keys[DIK_Z] = (i % 2) ? 0x80 : 0;  // button 1 every other frame
            bool idle = true;
            app.OnIdle(&app, idle);
        }
        input.keyboard.keys[DIK_Z] = 0;
        return done();
    };
    auto inGame = [](bool demo) {
        return [demo] { return OruEngine::oemSceneId == SCENE_GAME && VNWork::Instance()->demo == demo; };
    };
    auto idleUntil = [&](auto done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) {
            bool idle = true;
            app.OnIdle(&app, idle);
        }
        return done();
    };
    ASSERT_TRUE(runUntil(inGame(false), 400));
    VNWork::Instance()->EndGame();  // what the game-over sequence calls
    OruEngine::oemNextScene = SCENE_TITLE;
    ASSERT_TRUE(idleUntil([] { return OruEngine::oemSceneId == SCENE_TITLE; }, 3));
    ASSERT_TRUE(idleUntil(inGame(true), 700));
    EXPECT_TRUE(idleUntil(
        [] {
            plat::waitForMusicStart();  // the player reads the tune on its own thread
            return plat::musicPlaying();
        },
        5))
        << "the demo's music was not found";
    program.stop();

    int replays = 0;
    ASSERT_EQ(system("ls store/replays/*_*.rep > list.txt"), 0);
    for (char c : readFile("list.txt")) replays += c == '\n';
    EXPECT_EQ(replays, 1);
    EXPECT_EQ(readFile("score.dat").size(), 160u);
    EXPECT_NE(readFile("vrnk.ini").find("Int=1000"), std::string::npos);
    EXPECT_FALSE(fileExists("store/score.dat"));
    EXPECT_FALSE(fileExists("store/vrnk.ini"));
}

}  // namespace

#include "devices/Bgm.h"

#include "platform/hooks.h"
#include "support/TestUtil.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef std::vector<std::string> Calls;

// A player that records every operation of the table.
struct FakeVox : Vox {
    static FakeVox*& current() {
        static FakeVox* c = nullptr;
        return c;
    }
    static void note(Vox* v, const std::string& s) { static_cast<FakeVox*>(v)->calls.push_back(s); }
    static Vox* create() { return current(); }
    FakeVox() {
        static const VoxTable t = {
            [](Vox* v, const char* f) { note(v, std::string("load ") + f); },
            [](Vox* v) { note(v, "play"); },
            [](Vox* v) { note(v, "entry 3"); },
            [](Vox* v) { note(v, "stop"); },
            [](Vox* v, int32_t n) { note(v, "loop " + std::to_string(n)); },
            [](Vox* v) { note(v, "entry 6"); },
            [](Vox* v, float x) {
                note(v, "volume " + std::to_string(x));
                static_cast<FakeVox*>(v)->volume = x;
            },
            [](Vox* v) {
                note(v, "get volume");
                return static_cast<FakeVox*>(v)->volume;
            },
            [](Vox* v, float from, int32_t to, int32_t ms) {
                note(v, "fade " + std::to_string(from) + " " + std::to_string(to) + " " + std::to_string(ms));
            },
            [](Vox* v) { note(v, "release"); },
        };
        table = &t;
        current() = this;
        plat::registerModule("Vox.dll", {{"CreateVox", reinterpret_cast<FARPROC>(&create)}});
    }
    ~FakeVox() { plat::restoreModules(); }
    Calls calls;
    float volume = 0.5f;
};

TEST(Bgm, PlayStopsLoadsSetsLoopAndVolumeThenPlays) {
    FakeVox vox;
    bgmInitialize(true);
    bgmSetVolume(1.0f);
    bgmPlay("snd/c70_1.ogg", true);
    bgmPlay("snd/c70_3.ogg", false);
    EXPECT_EQ(vox.calls, (Calls{"stop", "load snd/c70_1.ogg", "loop 65535", "volume 1.000000", "play", "stop",
                                "load snd/c70_3.ogg", "loop 0", "volume 1.000000", "play"}));
    vox.calls.clear();
    bgmSetVolume(0.25f);  // reaches the player only with the next play
    bgmFadeOut(2500);
    bgmStop();
    EXPECT_EQ(vox.calls, (Calls{"get volume", "fade 1.000000 0 2500", "stop"}));
    bgmPlay("snd/c70_2.ogg", true);
    EXPECT_EQ(vox.calls[vox.calls.size() - 2], "volume 0.250000");
    vox.calls.clear();
    bgmDispose();
    EXPECT_EQ(vox.calls, (Calls{"stop", "release"}));
    EXPECT_EQ(bgmPlayer, nullptr);
}

TEST(Bgm, WithMusicOffOnlyStopAndReleaseReachThePlayer) {
    FakeVox vox;
    bgmInitialize(false);
    bgmSetVolume(1.0f);
    bgmPlay("snd/c70_5.ogg", false);
    bgmFadeOut(2500);
    bgmStop();
    EXPECT_TRUE(vox.calls.empty());
    bgmDispose();
    EXPECT_EQ(vox.calls, (Calls{"stop", "release"}));
}

TEST(Bgm, WithoutTheLibraryOrAPlayerEveryOperationDoesNothing) {
    plat::removeModule("Vox.dll");
    bgmInitialize(true);
    EXPECT_EQ(bgmPlayer, nullptr);
    bgmPlay("snd/c70_1.ogg", true);
    bgmFadeOut(10);
    bgmStop();
    bgmDispose();
    plat::restoreModules();
    FakeVox vox;
    FakeVox::current() = nullptr;  // CreateVox gives no object
    bgmInitialize(true);
    EXPECT_EQ(bgmPlayer, nullptr);
    bgmPlay("snd/c70_1.ogg", true);
    bgmDispose();
    EXPECT_TRUE(vox.calls.empty());
}

bool waitFor(bool playing, int ms) {
    for (int i = 0; i < ms / 10; ++i) {
        if (plat::musicPlaying() == playing) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return plat::musicPlaying() == playing;
}

TEST(Bgm, TheBuiltInPlayerPlaysOnceOrForeverFadesAndNeverBlocks) {
    TempDir dir;
    bgmInitialize(true);
    ASSERT_NE(bgmPlayer, nullptr);
    const std::string tune = std::string(RUN_DIR) + "/snd/c70_1.ogg";
    bgmPlay(tune.c_str(), true);
    EXPECT_TRUE(plat::musicPlaying());
    auto t0 = std::chrono::steady_clock::now();
    bgmFadeOut(200);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
    EXPECT_TRUE(plat::musicPlaying());  // fading
    bgmPlay(tune.c_str(), false);       // replaces the fading music at once
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    EXPECT_TRUE(plat::musicPlaying());
    bgmFadeOut(100);
    EXPECT_TRUE(waitFor(false, 1500));
    bgmPlay("snd/missing.ogg", true);  // silent, not an error
    EXPECT_FALSE(plat::musicPlaying());
    bgmPlay(tune.c_str(), true);
    bgmStop();
    EXPECT_FALSE(plat::musicPlaying());
    bgmPlay(tune.c_str(), true);
    bgmDispose();
    EXPECT_FALSE(plat::musicPlaying());
}

}  // namespace

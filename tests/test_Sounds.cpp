// The generated effects and tunes: well-formed, distinct, and loaded by the game.
#include "devices/Bgm.h"
#include "devices/OruWave.h"
#include "engine/DebugLog.h"
#include "app/VNMain.h"
#include "platform/hooks.h"
#include "support/FakeInput.h"
#include "support/TestUtil.h"

#include <set>

namespace {

const char* const kEffects[] = {"start", "bound", "kick", "shoot", "fix",  "shot", "damage", "dead",
                                "hit",   "bomb",  "bomb2", "pi",   "1up", "item", "gover"};

uint32_t le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

TEST(Sounds, FifteenDistinctShortEffectsThatTheGameLoads) {
    TempDir dir;
    std::set<std::string> seen;
    ASSERT_EQ(system(("cp -r '" + std::string(RUN_DIR) + "/snd' .").c_str()), 0);
    for (const char* e : kEffects) {
        std::string wav = readFile(std::string("snd/SE_") + e + ".wav");
        ASSERT_GT(wav.size(), 44u) << e;
        EXPECT_EQ(wav.substr(0, 4) + wav.substr(8, 8), "RIFFWAVEfmt ") << e;
        double seconds = le32(wav, 40) / double(le32(wav, 28));
        EXPECT_GT(seconds, 0.04) << e;
        EXPECT_LT(seconds, 2.5) << e;
        EXPECT_TRUE(seen.insert(wav).second) << e << " is a copy of another effect";
    }
    FakeDirectInput input;
    // The whole start-up loads the fifteen into slots 0 to 14.
    auto* game = new VNMain(true, nullptr, nullptr, true, 640, 480, 60, false);
    for (int i = 0; i < 15; ++i) EXPECT_NE(OruWave::owmSegment[i], nullptr) << i;
    EXPECT_EQ(OruWave::owmSegment[15], nullptr);
    delete game;
    std::string log = readFile("_VN_Debug.log");
    size_t ok = 0;
    for (size_t p = log.find(" [DOWNLOAD OK]"); p != std::string::npos; p = log.find(" [DOWNLOAD OK]", p + 1)) ++ok;
    EXPECT_EQ(ok, 15u);
    EXPECT_NE(log.find(" LOAD INDEX =14\r\n <LoadObjectFromFile>\r\n [LOAD OK]"), std::string::npos);
}

TEST(Sounds, EveryTunePlays) {
    bgmInitialize(true);
    for (int i = 1; i <= 5; ++i) {
        std::string tune = std::string(RUN_DIR) + "/snd/c70_" + std::to_string(i) + ".ogg";
        bgmPlay(tune.c_str(), i <= 2);
        EXPECT_TRUE(plat::musicPlaying()) << tune;
    }
    bgmDispose();
}

}  // namespace

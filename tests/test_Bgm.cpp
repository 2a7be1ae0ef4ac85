#include "devices/Bgm.h"

#include "platform/hooks.h"
#include "support/FakeVox.h"
#include "support/TestUtil.h"
#include "tools/assetgen/Audio.h"

#include <cmath>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef std::vector<std::string> Calls;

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

// A play returns before its file is read: the music starts a moment later
// on its own, unless a stop or another play came first.
TEST(Bgm, TheBuiltInPlayerPlaysOnceOrForeverFadesAndNeverBlocks) {
    TempDir dir;
    bgmInitialize(true);
    ASSERT_NE(bgmPlayer, nullptr);
    const std::string tune = std::string(RUN_DIR) + "/snd/c70_1.ogg";
    bgmPlay(tune.c_str(), true);
    plat::waitForMusicStart();
    EXPECT_TRUE(plat::musicPlaying());
    auto t0 = std::chrono::steady_clock::now();
    bgmFadeOut(200);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
    EXPECT_TRUE(plat::musicPlaying());  // fading
    bgmPlay(tune.c_str(), false);       // replaces the fading music at once
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    plat::waitForMusicStart();
    EXPECT_TRUE(plat::musicPlaying());
    bgmFadeOut(100);
    EXPECT_TRUE(waitFor(false, 1500));
    bgmPlay("snd/missing.ogg", true);  // silent, not an error
    plat::waitForMusicStart();
    EXPECT_FALSE(plat::musicPlaying());
    // Stopped, or faded to nothing, before it started: it never sounds.
    bgmPlay(tune.c_str(), true);
    bgmStop();
    plat::waitForMusicStart();
    EXPECT_FALSE(plat::musicPlaying());
    bgmPlay(tune.c_str(), true);
    bgmFadeOut(0);
    plat::waitForMusicStart();
    EXPECT_FALSE(plat::musicPlaying());
    // Faded before it started: it starts that far into the fade and ends with it.
    bgmPlay(tune.c_str(), true);
    bgmFadeOut(50);
    EXPECT_TRUE(waitFor(false, 1000));
    // The second of two plays in a row is the one that sounds.
    bgmPlay("snd/missing.ogg", true);
    bgmPlay(tune.c_str(), true);
    plat::waitForMusicStart();
    EXPECT_TRUE(plat::musicPlaying());
    bgmPlay(tune.c_str(), true);
    bgmDispose();
    EXPECT_FALSE(plat::musicPlaying());
}

// The fade's time counts in units of 2 ms, so the game's 2500 spans the
// 5 s before its next tune. Timed on a shorter fade; a busy machine only
// makes the fade seem longer, never shorter.
TEST(Bgm, TheFadeTimeCountsInUnitsOfTwoMilliseconds) {
    TempDir dir;
    bgmInitialize(true);
    ASSERT_NE(bgmPlayer, nullptr);
    const std::string tune = std::string(RUN_DIR) + "/snd/c70_1.ogg";
    bgmPlay(tune.c_str(), true);
    plat::waitForMusicStart();
    ASSERT_TRUE(plat::musicPlaying());
    auto t0 = std::chrono::steady_clock::now();
    bgmFadeOut(250);
    EXPECT_TRUE(waitFor(false, 3000));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_GE(took.count(), 500 - 30);  // less than a mixer period early
    bgmDispose();
}

// A tune played past its end: repeating, it still sounds after several of
// its lengths; played once, it falls silent after one.
TEST(Bgm, ARepeatingTuneSoundsPastItsEndAndAOnceTuneStops) {
    TempDir dir;
    const int rate = 44100;
    std::vector<float> tone(size_t(rate / 4));  // a quarter second
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(std::sin(2 * M_PI * 440.0 * double(i) / rate));
    ASSERT_TRUE(writeOgg("short.ogg", tone, rate, kMusicRms));
    bgmInitialize(true);
    ASSERT_NE(bgmPlayer, nullptr);
    // The loudest output sample over `ms` from now.
    auto peakOver = [](int ms) {
        plat::takeSoundPeak();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return plat::takeSoundPeak();
    };
    const int sounding = int(0.05 * 32768);  // the tone's peak is about 0.14 of full scale
    bgmPlay("short.ogg", true);
    plat::waitForMusicStart();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // four lengths
    EXPECT_TRUE(plat::musicPlaying());
    EXPECT_GT(peakOver(300), sounding);
    bgmPlay("short.ogg", false);
    plat::waitForMusicStart();
    EXPECT_GT(peakOver(100), sounding);
    EXPECT_TRUE(waitFor(false, 1000));
    EXPECT_EQ(peakOver(300), 0);
    bgmDispose();
}

// Loop points in a tune's comments are never honoured: repeating, the
// whole tune plays. With a one-sample loop at its start the mixer would
// repeat that sample (silence) forever, seeking at every sample.
TEST(Bgm, ATunesLoopTagsAreNotHonoured) {
    TempDir dir;
    const int rate = 44100;
    std::vector<float> tune(size_t(rate * 0.6));  // 0.3 s of silence, then 0.3 s of a tone
    for (size_t i = tune.size() / 2; i < tune.size(); ++i) tune[i] = float(std::sin(2 * M_PI * 440.0 * double(i) / rate));
    bgmInitialize(true);
    ASSERT_NE(bgmPlayer, nullptr);
    const int sounding = int(0.05 * 32768);
    for (const std::vector<std::string>& tags :
         {std::vector<std::string>{"LOOPSTART=0", "LOOPLENGTH=1"}, std::vector<std::string>{"LOOP_START=0", "LOOPEND=1"}}) {
        ASSERT_TRUE(writeOgg("tagged.ogg", tune, rate, kMusicRms, tags));
        bgmPlay("tagged.ogg", true);
        plat::waitForMusicStart();
        plat::takeSoundPeak();
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        EXPECT_GT(plat::takeSoundPeak(), sounding) << tags[1];
        EXPECT_TRUE(plat::musicPlaying()) << tags[1];
    }
    bgmDispose();
}

std::string le(uint64_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
}
size_t pageLength(const std::string& ogg, size_t at) {
    size_t n = 27 + uint8_t(ogg[at + 26]);
    for (size_t i = 0; i < uint8_t(ogg[at + 26]); ++i) n += uint8_t(ogg[at + 27 + i]);
    return n;
}
// The page with its CRC set.
std::string withCrc(std::string page) {
    page.replace(22, 4, std::string(4, '\0'));
    uint32_t c = 0;
    for (char byte : page) {
        c ^= uint32_t(uint8_t(byte)) << 24;
        for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    }
    return page.replace(22, 4, le(c, 4));
}

// A tune of the generator's (its comments and codebooks on its second page)
// with one comment of `size` bytes in place of its own: the headers paged
// anew, the audio pages numbered on after them.
std::string withLargeComment(const std::string& ogg, size_t size) {
    const size_t second = pageLength(ogg, 0), audio = second + pageLength(ogg, second);
    const size_t segments = uint8_t(ogg[second + 26]);
    size_t at = second + 27 + segments, commentLength = 0;
    for (size_t i = 0; i < segments && (i == 0 || uint8_t(ogg[second + 26 + i]) == 255); ++i)
        commentLength += uint8_t(ogg[second + 27 + i]);
    const std::string setup = ogg.substr(at + commentLength, audio - at - commentLength);
    const std::string tag = "PICTURE=" + std::string(size, 'p');
    const std::string comment = std::string("\x03vorbis", 7) + le(0, 4) + le(1, 4) + le(tag.size(), 4) + tag + "\x01";
    std::string laces, body = comment + setup;
    for (const std::string* packet : {&comment, &setup})
        laces += std::string(packet->size() / 255, char(255)) + char(packet->size() % 255);
    const std::string serial = ogg.substr(14, 4);
    std::string out = ogg.substr(0, second);
    uint32_t sequence = 1;
    for (size_t first = 0, from = 0; first < laces.size(); first += 255) {
        std::string table = laces.substr(first, 255);
        size_t length = 0;
        for (char lace : table) length += uint8_t(lace);
        const bool continued = first > 0 && uint8_t(laces[first - 1]) == 255;
        out += withCrc("OggS" + std::string(1, '\0') + char(continued ? 1 : 0) + le(0, 8) + serial + le(sequence++, 4) +
                       le(0, 4) + char(table.size()) + table + body.substr(from, length));
        from += length;
    }
    for (size_t pos = audio; pos < ogg.size(); pos += pageLength(ogg, pos))
        out += withCrc(ogg.substr(pos, pageLength(ogg, pos)).replace(18, 4, le(sequence++, 4)));
    return out;
}

// A tune of any size: the play returns at once, and neither the tune while
// it plays nor a refused one holds memory in proportion to its size.
TEST(Bgm, ALargeTuneNeitherBlocksThePlayNorStaysInMemory) {
    TempDir dir;
    const int rate = 44100;
    std::vector<float> tone(static_cast<size_t>(rate));
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(std::sin(2 * M_PI * 440.0 * double(i) / rate));
    const size_t large = size_t(32) << 20;
    ASSERT_TRUE(writeOgg("tune.ogg", tone, rate, kMusicRms));
    {
        std::string bytes = withLargeComment(readFile("tune.ogg"), large);
        ASSERT_GT(bytes.size(), large);
        writeFile("large.ogg", bytes);
        bytes[bytes.size() - 1] ^= 1;  // the last page's CRC no longer holds
        writeFile("refused.ogg", bytes);
    }
    bgmInitialize(true);
    ASSERT_NE(bgmPlayer, nullptr);
    for (const char* file : {"large.ogg", "refused.ogg"}) {
        const size_t before = statusBytes("VmRSS:");
        auto t0 = std::chrono::steady_clock::now();
        bgmPlay(file, true);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(20)) << file;
        plat::waitForMusicStart();
        EXPECT_EQ(plat::musicPlaying(), std::string(file) == "large.ogg") << file;
        EXPECT_LT(statusBytes("VmRSS:"), before + (16u << 20)) << file;
    }
    bgmDispose();
}

}  // namespace

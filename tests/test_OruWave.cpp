#include "devices/OruWave.h"

#include "engine/DebugLog.h"
#include "engine/VNMain.h"
#include "platform/hooks.h"
#include "platform/imagefile.h"
#include "support/FakeD3D8.h"
#include "support/FakeInput.h"
#include "support/TestUtil.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef std::vector<std::string> Calls;
Calls calls;

std::string narrow(const WCHAR* w) {
    std::string s;
    for (; w && *w; ++w) s += char(*w);
    return s;
}

// Counted objects that record what the sound-effect service calls on them.
template <class I>
struct Counted : I {
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override {
        calls.push_back(name + " Release");
        return refs > 0 ? --refs : 0;
    }
    std::string name;
    uint32_t refs = 1;
};

struct FakeSegment : Counted<IDirectMusicSegment8> {
    HRESULT Download(IUnknown*) override {
        calls.push_back(name + " Download");
        return downloadResult;
    }
    HRESULT Unload(IUnknown*) override {
        calls.push_back(name + " Unload");
        return S_OK;
    }
    HRESULT SetLoopPoints(MUSIC_TIME a, MUSIC_TIME b) override {
        calls.push_back(name + " SetLoopPoints " + std::to_string(a) + " " + std::to_string(b));
        return S_OK;
    }
    HRESULT SetRepeats(DWORD r) override {
        calls.push_back(name + " SetRepeats " + std::to_string(r));
        return S_OK;
    }
    HRESULT downloadResult = S_OK;
};

std::string nameOf(IUnknown* segment) {
    auto* s = dynamic_cast<FakeSegment*>(segment);
    return s ? s->name : "?";
}

struct FakePath : Counted<IDirectMusicAudioPath8> {
    HRESULT SetVolume(LONG v, DWORD d) override {
        calls.push_back("path SetVolume " + std::to_string(v) + " " + std::to_string(d));
        return S_OK;
    }
};

struct FakePerformance : Counted<IDirectMusicPerformance8> {
    HRESULT InitAudio(IDirectMusic** m, IDirectSound** s, HWND, DWORD type, DWORD channels, DWORD flags,
                      DMUS_AUDIOPARAMS* p) override {
        calls.push_back("InitAudio " + std::to_string(type) + " " + std::to_string(channels) + " " +
                        std::to_string(flags) + (m || s || p ? " objects" : ""));
        return initResult;
    }
    HRESULT GetDefaultAudioPath(IDirectMusicAudioPath8** p) override {
        *p = &path;
        return S_OK;
    }
    HRESULT SetGlobalParam(REFGUID g, void* v, DWORD size) override {
        if (g == GUID_PerfMasterVolume && size == 4) calls.push_back("master " + std::to_string(*(int32_t*)v));
        return S_OK;
    }
    HRESULT IsPlaying(IDirectMusicSegment8* s, IDirectMusicSegmentState*) override {
        return s == playing ? S_OK : S_FALSE;
    }
    HRESULT PlaySegmentEx(IUnknown* src, WCHAR* n, IUnknown* tr, DWORD flags, REFERENCE_TIME t,
                          IDirectMusicSegmentState** st, IUnknown* from, IUnknown* ap) override {
        bool plain = !n && !tr && t == 0 && !st && !from && !ap;
        calls.push_back("Play " + nameOf(src) + (flags == DMUS_SEGF_SECONDARY ? " secondary" : " ?") + (plain ? "" : " extra"));
        return S_OK;
    }
    HRESULT StopEx(IUnknown* o, REFERENCE_TIME, DWORD) override {
        calls.push_back(o ? "StopEx " + nameOf(o) : std::string("StopEx all"));
        return S_OK;
    }
    HRESULT Stop(IDirectMusicSegment8*, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override {
        calls.push_back("Stop");
        return stopsBeforeOk-- > 0 ? S_FALSE : S_OK;
    }
    HRESULT CloseDown() override {
        calls.push_back("CloseDown");
        return S_OK;
    }
    FakePath path;
    IDirectMusicSegment8* playing = nullptr;
    HRESULT initResult = S_OK;
    int stopsBeforeOk = 0;
};

struct FakeLoader : Counted<IDirectMusicLoader8> {
    HRESULT SetSearchDirectory(REFGUID g, const WCHAR* path, BOOL clear) override {
        calls.push_back(std::string("search ") + (g == GUID_DirectMusicAllTypes ? "all " : "? ") + narrow(path) +
                        (clear ? " clear" : ""));
        return S_OK;
    }
    HRESULT LoadObjectFromFile(REFGUID cls, REFIID iid, const WCHAR* file, void** out) override {
        calls.push_back("load " + narrow(file));
        if (cls != CLSID_DirectMusicSegment || iid != IID_IDirectMusicSegment8 || missing == narrow(file))
            return DMUS_E_LOADER_FAILEDOPEN;
        segments.emplace_back(new FakeSegment());
        segments.back()->name = narrow(file);
        segments.back()->downloadResult = downloadResult;
        *out = static_cast<IDirectMusicSegment8*>(segments.back().get());
        return S_OK;
    }
    std::vector<std::unique_ptr<FakeSegment>> segments;
    std::string missing;
    HRESULT downloadResult = S_OK;
};

class OruWaveFakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        perf.name = "perf";
        perf.path.name = "path";
        loader.name = "loader";
        plat::registerClass(CLSID_DirectMusicPerformance, [this](REFIID, void** o) {
            *o = static_cast<IDirectMusicPerformance8*>(&perf);
            return S_OK;
        });
        plat::registerClass(CLSID_DirectMusicLoader, [this](REFIID, void** o) {
            *o = static_cast<IDirectMusicLoader8*>(&loader);
            return S_OK;
        });
        plat::setClock({[this] { return now; }, [this](DWORD ms) {
                            calls.push_back("Sleep " + std::to_string(ms));
                            now += ms;
                        }});
        CoInitialize(nullptr);
    }
    void TearDown() override {
        OruWave::owDispose();
        CoUninitialize();
        plat::restoreClasses();
        plat::resetClock();
    }
    std::string logOf(const std::function<void()>& run) {
        OpenDebugLog("log.txt");
        run();
        CloseDebugLog();
        return readFile("log.txt");
    }
    TempDir dir;
    FakePerformance perf;
    FakeLoader loader;
    DWORD now = 0;
};

TEST_F(OruWaveFakeTest, StartsThePerformanceWithTheDefaultPathAndTheCurrentDirectory) {
    std::string log = logOf([] { EXPECT_TRUE(OruWave::owInitialize(nullptr)); });
    EXPECT_TRUE(OruWave::owmInitialized);
    EXPECT_EQ(calls, (Calls{"InitAudio 1 64 63", "path SetVolume 0 0", "master 300", "search all " + dir.path()}));
    EXPECT_NE(log.find("<OruWave::owInitialize>\r\n<OruWave::CreatePerformance>\r\n"
                       " <CoCreateInstance (CLSID_DirectMusicPerformance)>\r\n [OK]\r\n <InitAudio>\r\n [OK]\r\n"
                       " <GetDefaultAudioPath>\r\n [OK]\r\n <SetGlobalParam>\r\n [OK]\r\n"
                       " <CoCreateInstance (CLSID_DirectMusicLoader)>\r\n [OK]\r\n <GetCurrentDirectory>\r\n [OK]\r\n"
                       " <SetSearchDirectory>\r\n [OK]\r\n"),
              std::string::npos)
        << log;
}

TEST_F(OruWaveFakeTest, AFailedInitAudioEndsTheSetUpAndKeepsThePerformanceForDispose) {
    perf.initResult = DSERR_NODRIVER;
    std::string log = logOf([] { EXPECT_FALSE(OruWave::owInitialize(nullptr)); });
    EXPECT_FALSE(OruWave::owmInitialized);
    EXPECT_NE(log.find(" <InitAudio>\r\n [NG]\r\n\r\nEnd of Log."), std::string::npos) << log;
    EXPECT_EQ(OruWave::owmPerformance, &perf);
    EXPECT_EQ(OruWave::owmLoader, nullptr);
    OruWave::owPlay(0);  // empty slots: nothing
    calls.clear();
    OruWave::owDispose();
    EXPECT_EQ(calls, (Calls{"StopEx all", "Sleep 250", "Stop", "CloseDown", "perf Release"}));
    EXPECT_EQ(OruWave::owmPerformance, nullptr);
}

TEST_F(OruWaveFakeTest, SlotIndicesAndTheLogOfAGoodLoad) {
    OruWave::owInitialize(nullptr);
    std::string log = logOf([] { EXPECT_TRUE(OruWave::owLoadSegment(31, "snd/a.wav", false)); });
    EXPECT_EQ(log, "<OruWave::owLoadSegment>\r\n LOAD INDEX =31\r\n <LoadObjectFromFile>\r\n [LOAD OK]\r\n"
                   " <Download>\r\n [DOWNLOAD OK]\r\n\r\nEnd of Log.\r\n");
    EXPECT_EQ(OruWave::owmSegment[31], loader.segments.back().get());
    for (int bad : {32, -1}) {
        log = logOf([bad] { EXPECT_FALSE(OruWave::owLoadSegment(bad, "snd/a.wav", false)); });
        EXPECT_EQ(log, "<OruWave::owLoadSegment>\r\n LOAD INDEX =" + std::to_string(bad) +
                           "\r\n [INDEX NG]\r\n\r\nEnd of Log.\r\n");
    }
    loader.missing = "snd/gone.wav";
    log = logOf([] { EXPECT_FALSE(OruWave::owLoadSegment(1, "snd/gone.wav", false)); });
    EXPECT_NE(log.find(" [LOAD NG]\r\n\r\nEnd"), std::string::npos);
    EXPECT_EQ(OruWave::owmSegment[1], nullptr);
    loader.downloadResult = E_FAIL;
    log = logOf([] { EXPECT_FALSE(OruWave::owLoadSegment(2, "snd/b.wav", false)); });
    EXPECT_NE(log.find(" [DOWNLOAD NG]\r\n\r\nEnd"), std::string::npos);
    EXPECT_NE(OruWave::owmSegment[2], nullptr);  // stays in its slot
}

TEST_F(OruWaveFakeTest, ALoopingSegmentRepeatsTheWholeSegmentForever) {
    OruWave::owInitialize(nullptr);
    calls.clear();
    std::string log = logOf([] { EXPECT_TRUE(OruWave::owLoadSegment(3, "loop.wav", true)); });
    EXPECT_EQ(calls, (Calls{"load loop.wav", "loop.wav Download", "loop.wav SetLoopPoints 0 0",
                            "loop.wav SetRepeats 4294967295"}));
    EXPECT_NE(log.find(" <SetLoopPoints>\r\n <SetRepeats>\r\n [OK]\r\n"), std::string::npos);
}

TEST_F(OruWaveFakeTest, PlayingRestartsASoundingEffectAndOthersPlayAsSecondary) {
    OruWave::owInitialize(nullptr);
    OruWave::owLoadSegment(0, "a", false);
    OruWave::owLoadSegment(1, "b", false);
    calls.clear();
    OruWave::owPlay(0);
    perf.playing = OruWave::owmSegment[0];
    OruWave::owPlay(0);
    OruWave::owPlay(1);
    OruWave::owPlay(5);  // empty slot
    EXPECT_EQ(calls, (Calls{"Play a secondary", "StopEx a", "Play a secondary", "Play b secondary"}));
}

TEST_F(OruWaveFakeTest, DisposeStopsWaitsAndReleasesInOrderAndGivesUpOnAStopThatNeverEnds) {
    OruWave::owInitialize(nullptr);
    OruWave::owLoadSegment(0, "a", false);
    OruWave::owLoadSegment(4, "b", false);
    perf.stopsBeforeOk = 1;
    calls.clear();
    OruWave::owDispose();
    EXPECT_EQ(calls, (Calls{"StopEx all", "Sleep 250", "Stop", "Stop", "CloseDown", "a Unload", "b Unload",
                            "a Release", "b Release", "loader Release", "path Release", "perf Release"}));
    for (auto* s : OruWave::owmSegment) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(OruWave::owmLoader, nullptr);

    OruWave::owInitialize(nullptr);
    perf.stopsBeforeOk = 1 << 30;
    calls.clear();
    OruWave::owDispose();  // returns
    EXPECT_GT(std::count(calls.begin(), calls.end(), "Stop"), 1);
    EXPECT_EQ(calls.back(), "perf Release");
}

// ---- the real performance over the mixer, with SDL's dummy audio driver

// A WAV file holding a steady level, reached through a short ramp (so that
// a resampler has no edge to ring on). 8-bit files hold unsigned samples.
void writeDc(const std::string& name, int16_t level, double seconds, uint32_t rate = 44100, uint32_t channels = 2,
             uint32_t bits = 16) {
    std::string b = "RIFF";
    auto put = [&b](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b += char((v >> (8 * i)) & 0xFF);
    };
    uint32_t frames = uint32_t(seconds * rate), frame = channels * bits / 8, data = frames * frame;
    put(36 + data, 4);
    b += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * frame, 4);
    put(frame, 2);
    put(bits, 2);
    b += "data";
    put(data, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        double v = level * std::min(1.0, i / (0.05 * rate));
        for (uint32_t c = 0; c < channels; ++c)
            if (bits == 8)
                put(uint32_t(128 + std::lround(v / 256)), 1);
            else
                put(uint16_t(int16_t(std::lround(v))), 2);
    }
    writeFile(name, b);
}

// The loudest mixed sample over a few mixer periods.
int listen() {
    plat::takeSoundPeak();
    int peak = 0;
    for (int i = 0; i < 40 && peak == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        peak = plat::takeSoundPeak();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::max(peak, plat::takeSoundPeak());
}

class OruWaveMixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        writeDc("a.wav", 10000, 3);
        writeDc("b.wav", 6000, 3);
        writeFile("junk.wav", "not a sound");
        plat::takeSoundPeak();
    }
    void TearDown() override {
        OruWave::owDispose();
        CoUninitialize();
    }
    TempDir dir;
};

TEST_F(OruWaveMixerTest, ReplayRestartsOneSoundDifferentEffectsMixAndTheMasterGainIsApplied) {
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    ASSERT_TRUE(OruWave::owLoadSegment(0, "a.wav", false));
    ASSERT_TRUE(OruWave::owLoadSegment(1, "b.wav", false));
    EXPECT_FALSE(OruWave::owLoadSegment(2, "junk.wav", false));
    EXPECT_FALSE(OruWave::owLoadSegment(3, "none.wav", false));
    const double gain = std::pow(10.0, 300 / 2000.0);  // +3 dB
    OruWave::owPlay(0);
    OruWave::owPlay(0);
    EXPECT_NEAR(listen(), 10000 * gain, 3);  // one sound, not two
    OruWave::owPlay(1);
    EXPECT_NEAR(listen(), 16000 * gain, 3);  // both at once
    OruWave::owStopAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    plat::takeSoundPeak();
    EXPECT_EQ(listen(), 0);
}

// A file in the mixer's own format plays from the bytes read, with no copy
// made (the mixer's loader would take one block of all the samples), and
// only the data chunk's samples sound: not the loud chunks around it.
TEST_F(OruWaveMixerTest, AWavInTheMixersFormatPlaysItsOwnSamplesWithoutACopy) {
    writeDc("plain.wav", 10000, 0.5);
    std::string wav = readFile("plain.wav");
    auto chunk = [](const char* id, size_t size) {
        std::string c = id;
        for (int i = 0; i < 4; ++i) c += char((size >> (8 * i)) & 0xFF);
        c += std::string(size + (size & 1), '\x7F');  // full scale if taken for samples
        return c;
    };
    wav.insert(36, chunk("LIST", 301));  // odd: padded to an even length
    wav += chunk("junk", 4000);
    uint32_t riff = uint32_t(wav.size() - 8);
    for (int i = 0; i < 4; ++i) wav[size_t(4 + i)] = char((riff >> (8 * i)) & 0xFF);
    writeFile("framed.wav", wav);
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    plat::watchAllocations(0);
    ASSERT_TRUE(OruWave::owLoadSegment(0, "framed.wav", false));
    EXPECT_LT(plat::largestAllocation(), size_t(44100 / 2 * 4));
    const double level = 10000 * std::pow(10.0, 300 / 2000.0);
    OruWave::owPlay(0);
    EXPECT_NEAR(listen(), level, 3);
    // To its end, where the data chunk ends, and not a sample further.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_LE(plat::takeSoundPeak(), level + 3);
    EXPECT_EQ(listen(), 0);
}

// A user's file in another format: the mixer converts it while loading.
TEST_F(OruWaveMixerTest, AWavInAnotherFormatLoadsAndPlaysAtItsLevel) {
    writeDc("user.wav", 40 * 256, 3, 22050, 1, 8);
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    ASSERT_TRUE(OruWave::owLoadSegment(0, "user.wav", false));
    OruWave::owPlay(0);
    EXPECT_NEAR(listen(), 40 * 256 * std::pow(10.0, 300 / 2000.0), 40);
}

// Effects that together pass the limiter's threshold are bent below its
// ceiling instead of clipping; below it (the test above) sums are exact.
TEST_F(OruWaveMixerTest, LoudEffectsTogetherStayBelowFullScale) {
    writeDc("loud.wav", 20000, 3);
    writeDc("louder.wav", 16000, 3);
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    ASSERT_TRUE(OruWave::owLoadSegment(0, "loud.wav", false));
    ASSERT_TRUE(OruWave::owLoadSegment(1, "louder.wav", false));
    OruWave::owPlay(0);
    OruWave::owPlay(1);
    int peak = listen();
    EXPECT_GT(peak, plat::kLimitThreshold * 32768);
    EXPECT_LE(peak, plat::kLimitCeiling * 32768 + 1);
}

TEST(SoundLimiter, PassesSumsUpToTheThresholdAndBendsLouderOnesBelowTheCeiling) {
    const float threshold = plat::kLimitThreshold * 32768, ceiling = plat::kLimitCeiling * 32768;
    for (float v : {0.0f, 1.0f, -1.0f, 1000.4f, -1000.6f, 12345.0f, threshold - 0.5f, threshold, -threshold})
        EXPECT_EQ(plat::limitSample(v), std::lround(v)) << v;
    int last = plat::limitSample(threshold);
    for (float v = threshold + 1; v < 8 * 32768; v += 37) {
        int y = plat::limitSample(v);
        EXPECT_GE(y, last) << v;  // keeps the order of the sums
        EXPECT_LE(y, ceiling + 0.5f) << v;
        EXPECT_EQ(plat::limitSample(-v), -y) << v;
        last = y;
    }
    // Gentle: no corner at the threshold, the slope falls from 1.
    int above = plat::limitSample(threshold + 200) - plat::limitSample(threshold);
    EXPECT_LE(above, 200);
    EXPECT_GE(above, 180);
    EXPECT_GT(last, ceiling - 2);
}

TEST(OruWaveNoDevice, WithoutASoundDeviceNoEffectIsLoadedAndTheGameRuns) {
    TempDir dir;
    FakeDirectInput input;
    fake::Direct3D d3d;  // the frame step draws through a device
    fake::install(&d3d);
    const char* old = getenv("SDL_AUDIODRIVER");
    std::string keep = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    auto* main = new VNMain(true, nullptr, nullptr, true, 640, 480, 60, true);
    // The effects and the music both find no output; the user is told why once.
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.find("Mirokane: no sound: "), 0u) << told;
    EXPECT_NE(told.find("no-such-driver"), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_FALSE(OruWave::owmInitialized);
    EXPECT_TRUE(main->Frame(true));
    OruWave::owPlay(0);
    delete main;
    fake::restore();
    if (old)
        setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    std::string log = readFile("_VN_Debug.log");
    EXPECT_NE(log.find(" <InitAudio>\r\n [NG]\r\n<OruEngine::oeInitializeOruEngine>"), std::string::npos) << log;
    EXPECT_EQ(log.find("owLoadSegment"), std::string::npos);
}

}  // namespace

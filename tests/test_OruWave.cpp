/*
 * Checks the sound-effect service behind the static OruWave functions, first against fakes and
 * then over the real mixer. The fakes are registered as the DirectMusic COM classes and write to
 * one shared call list, so a test can compare the exact order of calls across objects. The mixer
 * tests write small WAV files, play them, and judge either the peak level reported or the samples
 * SDL's disk driver wrote out. Because the service keeps its state in statics, both fixtures
 * dispose of it after a test. Further tests feed the limiter and the room reverb directly, and the
 * last one starts the game with an audio driver that does not exist.
 */
#include "devices/OruWave.h"

#include "engine/DebugLog.h"
#include "engine/VNMain.h"
#include "platform/hooks.h"
#include "platform/imagefile.h"
#include "platform/mixer_internal.h"
#include "platform/reverb.h"
#include "support/FakeD3D8.h"
#include "support/FakeInput.h"
#include "support/TestUtil.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// One list serves the performance, path, loader and segments alike; separate lists would lose the
// order between objects. SetUp empties it, and tests clear it again after set-up when just the
// later calls matter.
typedef std::vector<std::string> Calls;
Calls calls;

// Keeps the low byte of each character, which is enough for the ASCII file names and paths used
// here. A null pointer gives an empty string.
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
    // Counts down without deleting, because the fakes are fixture members or owned by the loader's
    // list. The count stops at zero instead of wrapping, so a fake that was released once can be
    // handed out again within a test.
    uint32_t Release() override {
        calls.push_back(name + " Release");
        return refs > 0 ? --refs : 0;
    }
    std::string name;
    // Starts at one for the reference that creation hands over, which is why the class factories
    // and the loader below do not call AddRef.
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

// The call takes a plain IUnknown, so the cast finds out whether it is one of the fake segments.
// Null or a foreign object becomes "?", which then shows up in the compared call list.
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
    // Adds " objects" when one of the three pointer arguments is not null, so an exact comparison
    // also proves that the service passed none of them.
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
    // Checks the size before reading the value through the cast. Other parameters succeed without
    // leaving a trace in the list.
    HRESULT SetGlobalParam(REFGUID g, void* v, DWORD size) override {
        if (g == GUID_PerfMasterVolume && size == 4) calls.push_back("master " + std::to_string(*(int32_t*)v));
        return S_OK;
    }
    // Answers from `playing`, which tests set by hand. PlaySegmentEx and StopEx do not change it,
    // so a test has to say itself when a segment counts as sounding.
    HRESULT IsPlaying(IDirectMusicSegment8* s, IDirectMusicSegmentState*) override {
        return s == playing ? S_OK : S_FALSE;
    }
    HRESULT PlaySegmentEx(IUnknown* src, WCHAR* n, IUnknown* tr, DWORD flags, REFERENCE_TIME t,
                          IDirectMusicSegmentState** st, IUnknown* from, IUnknown* ap) override {
        // Folds the arguments expected to be null or zero into one flag; a deviation adds " extra"
        // to the entry and breaks the exact comparison.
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
        // Counts the S_FALSE answers down before giving S_OK: with a start value of 1 the first
        // call returns S_FALSE and the second S_OK.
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
        // Recorded before the checks, so a load that fails appears in the list as well.
        calls.push_back("load " + narrow(file));
        if (cls != CLSID_DirectMusicSegment || iid != IID_IDirectMusicSegment8 || missing == narrow(file))
            return DMUS_E_LOADER_FAILEDOPEN;
        segments.emplace_back(new FakeSegment());
        segments.back()->name = narrow(file);
        // Copied at load time, so changing the loader's value affects segments loaded afterwards
        // and leaves earlier ones as they were.
        segments.back()->downloadResult = downloadResult;
        *out = static_cast<IDirectMusicSegment8*>(segments.back().get());
        return S_OK;
    }
    // Owns the segments through pointers, so their addresses stay valid when the vector grows and
    // their names can still be recorded while the service releases them.
    std::vector<std::unique_ptr<FakeSegment>> segments;
    std::string missing;
    HRESULT downloadResult = S_OK;
};

// Puts the fakes in place of the COM classes and a counter in place of the clock, so owInitialize
// picks them up by its usual route and waiting costs no real time.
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
        // Sleeping records the wait and moves the time forward by the same amount; nothing else
        // advances `now`.
        plat::setClock({[this] { return now; }, [this](DWORD ms) {
                            calls.push_back("Sleep " + std::to_string(ms));
                            now += ms;
                        }});
        CoInitialize(nullptr);
    }
    void TearDown() override {
        // Comes first because the service may still hold pointers to `perf` and `loader`, which
        // die with the fixture.
        OruWave::owDispose();
        CoUninitialize();
        // The registered factories and the clock capture `this`, so they have to be gone before
        // the next test builds a new fixture.
        plat::restoreClasses();
        plat::resetClock();
    }
    // Runs one step with the log open and returns the text. The log is closed before it is read,
    // so the result ends with the closing "End of Log." line that several tests match against.
    std::string logOf(const std::function<void()>& run) {
        OpenDebugLog("log.txt");
        run();
        CloseDebugLog();
        return readFile("log.txt");
    }
    // The test works inside this directory: the first test expects the service's search path,
    // taken from the current directory, to equal its path.
    TempDir dir;
    FakePerformance perf;
    FakeLoader loader;
    DWORD now = 0;
};

TEST_F(OruWaveFakeTest, StartsThePerformanceWithTheDefaultPathAndTheCurrentDirectory) {
    std::string log = logOf([] { EXPECT_TRUE(OruWave::owInitialize(nullptr)); });
    EXPECT_TRUE(OruWave::owmInitialized);
    // The 300 is in hundredths of a decibel, so the master gain is +3 dB, a factor of
    // 10^(300/2000), about 1.413. The search entry has no " clear" suffix, which means the flag
    // was passed as false.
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
    // The closing line follows [NG] directly, which shows that no later set-up step was tried.
    EXPECT_NE(log.find(" <InitAudio>\r\n [NG]\r\n\r\nEnd of Log."), std::string::npos) << log;
    EXPECT_EQ(OruWave::owmPerformance, &perf);
    EXPECT_EQ(OruWave::owmLoader, nullptr);
    OruWave::owPlay(0);  // empty slots: nothing
    calls.clear();
    OruWave::owDispose();
    // Neither the path nor the loader was obtained, so their releases are missing here, while the
    // performance still goes through the full stop and close sequence.
    EXPECT_EQ(calls, (Calls{"StopEx all", "Sleep 250", "Stop", "CloseDown", "perf Release"}));
    EXPECT_EQ(OruWave::owmPerformance, nullptr);
}

TEST_F(OruWaveFakeTest, SlotIndicesAndTheLogOfAGoodLoad) {
    OruWave::owInitialize(nullptr);
    std::string log = logOf([] { EXPECT_TRUE(OruWave::owLoadSegment(31, "snd/a.wav", false)); });
    EXPECT_EQ(log, "<OruWave::owLoadSegment>\r\n LOAD INDEX =31\r\n <LoadObjectFromFile>\r\n [LOAD OK]\r\n"
                   " <Download>\r\n [DOWNLOAD OK]\r\n\r\nEnd of Log.\r\n");
    // Index 31 is the last of 32 slots; the loop below tries the values just outside both ends, 32
    // and -1.
    EXPECT_EQ(OruWave::owmSegment[31], loader.segments.back().get());
    for (int bad : {32, -1}) {
        log = logOf([bad] { EXPECT_FALSE(OruWave::owLoadSegment(bad, "snd/a.wav", false)); });
        // [INDEX NG] comes right after the index, with no load step between, so a bad index is
        // refused before the loader is asked.
        EXPECT_EQ(log, "<OruWave::owLoadSegment>\r\n LOAD INDEX =" + std::to_string(bad) +
                           "\r\n [INDEX NG]\r\n\r\nEnd of Log.\r\n");
    }
    loader.missing = "snd/gone.wav";
    log = logOf([] { EXPECT_FALSE(OruWave::owLoadSegment(1, "snd/gone.wav", false)); });
    EXPECT_NE(log.find(" [LOAD NG]\r\n\r\nEnd"), std::string::npos);
    // A file that cannot be opened leaves the slot null, unlike the failed download below, where
    // the segment was already created.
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
    // Loop points 0 and 0 stand for the whole segment, and 4294967295 is the DWORD with every bit
    // set, DirectMusic's value for repeating without end.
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
    // From here IsPlaying answers S_OK for slot 0, so the second owPlay(0) has to stop the segment
    // before playing it. Slot 1 is not reported as sounding and starts without a StopEx.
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
    // One S_FALSE makes the expected list hold two Stop entries: dispose has to ask again until
    // the performance reports that it has stopped.
    perf.stopsBeforeOk = 1;
    calls.clear();
    OruWave::owDispose();
    // Both segments are unloaded before either is released, and the performance goes last, after
    // the segments, the loader and its path.
    EXPECT_EQ(calls, (Calls{"StopEx all", "Sleep 250", "Stop", "Stop", "CloseDown", "a Unload", "b Unload",
                            "a Release", "b Release", "loader Release", "path Release", "perf Release"}));
    for (auto* s : OruWave::owmSegment) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(OruWave::owmLoader, nullptr);

    OruWave::owInitialize(nullptr);
    // Far more S_FALSE answers than a shutdown could wait for, so dispose must have a limit of its
    // own. The check below leaves that limit open and asks just for more than one try and a
    // complete release.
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
    // Appends the low `n` bytes of a value in little-endian order, as RIFF requires; 44100 in four
    // bytes becomes 44 AC 00 00.
    auto put = [&b](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b += char((v >> (8 * i)) & 0xFF);
    };
    // `frame` is the size in bytes of one sample for each channel. Three seconds of 16-bit stereo
    // at 44100 Hz give 132300 frames of 4 bytes, or 529200 bytes of data.
    uint32_t frames = uint32_t(seconds * rate), frame = channels * bits / 8, data = frames * frame;
    // The RIFF size leaves out the first 8 bytes of the file: the 44-byte header minus 8 is 36,
    // plus the samples.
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
        // The ramp lasts 50 ms, 2205 frames at 44100 Hz. With a level of 10000, frame 1102 holds
        // about 4998, and from frame 2205 on the level stays at 10000.
        double v = level * std::min(1.0, i / (0.05 * rate));
        // The same value goes to each channel. In 8 bits it is divided by 256 and centred on 128,
        // so a level of 40 * 256 is stored as byte 168.
        for (uint32_t c = 0; c < channels; ++c)
            if (bits == 8)
                put(uint32_t(128 + std::lround(v / 256)), 1);
            else
                put(uint16_t(int16_t(std::lround(v))), 2);
    }
    writeFile(name, b);
}

// A WAV file of a sine tone in the mixer's format, held at `level`.
void writeTone(const std::string& name, int16_t level, double seconds, double hz) {
    writeDc(name, 0, seconds);  // the header; samples replaced below
    std::string b = readFile(name);
    // writeDc's header takes 44 bytes and a stereo 16-bit frame 4, so frame `i` starts at 44 + 4 *
    // i.
    const size_t frames = (b.size() - 44) / 4;
    for (size_t i = 0; i < frames; ++i) {
        auto v = uint16_t(int16_t(std::lround(level * std::sin(2 * M_PI * hz * double(i) / 44100))));
        for (size_t c = 0; c < 2; ++c) {
            b[44 + 4 * i + 2 * c] = char(v & 0xFF);
            b[45 + 4 * i + 2 * c] = char(v >> 8);
        }
    }
    writeFile(name, b);
}

// The loudest mixed sample over a few mixer periods.
int listen() {
    // Throws away the peak gathered before the call, so that older sound does not count.
    plat::takeSoundPeak();
    int peak = 0;
    // Polls for up to about 400 ms, as the first sound needs some time to reach the mixer. When
    // nothing plays the loop runs to its end and the result is 0.
    for (int i = 0; i < 40 && peak == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        peak = plat::takeSoundPeak();
    }
    // The first peak seen may still lie on the file's 50 ms ramp; waiting 100 ms more lets the
    // steady level be reached before the final reading.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::max(peak, plat::takeSoundPeak());
}

// Uses the real classes over the mixer, with sound files long enough, at three seconds, to keep
// sounding while their level is measured.
class OruWaveMixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        writeDc("a.wav", 10000, 3);
        writeDc("b.wav", 6000, 3);
        writeFile("junk.wav", "not a sound");
        plat::setEffectsRoom(false);  // its tail would blur the levels measured
        plat::takeSoundPeak();
    }
    void TearDown() override {
        OruWave::owDispose();
        // The room setting lives outside the fixture, so it is switched back on for the tests that
        // follow.
        plat::setEffectsRoom(true);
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
    // One sound gives 10000 * 1.413, about 14125. Had the replay started a second copy, the sum
    // would come out near twice that.
    EXPECT_NEAR(listen(), 10000 * gain, 3);  // one sound, not two
    OruWave::owPlay(1);
    // The sum is about 22601, still under the limiter's threshold of about 26214, so the two
    // levels add exactly.
    EXPECT_NEAR(listen(), 16000 * gain, 3);  // both at once
    OruWave::owStopAll();
    // Lets the short fade of the stopped effects pass, then drops its peak, so the next reading
    // covers silence alone.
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
        // Builds a RIFF chunk: the id, the size in little-endian order, then the body. An odd body
        // gets one padding byte that the size does not count, so 301 is written as the size and
        // 302 bytes follow.
        std::string c = id;
        for (int i = 0; i < 4; ++i) c += char((size >> (8 * i)) & 0xFF);
        c += std::string(size + (size & 1), '\x7F');  // full scale if taken for samples
        return c;
    };
    // Offset 36 is just before the data chunk: 12 bytes of RIFF and WAVE plus 24 of the format
    // chunk. A reader that assumes samples at a fixed offset of 44 would play this filler.
    wav.insert(36, chunk("LIST", 301));  // odd: padded to an even length
    wav += chunk("junk", 4000);
    // The file has grown by both chunks, so the size at offset 4 is written anew as the file
    // length minus 8.
    uint32_t riff = uint32_t(wav.size() - 8);
    for (int i = 0; i < 4; ++i) wav[size_t(4 + i)] = char((riff >> (8 * i)) & 0xFF);
    writeFile("framed.wav", wav);
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    plat::watchAllocations(0);
    ASSERT_TRUE(OruWave::owLoadSegment(0, "framed.wav", false));
    // The bound is the size of the samples themselves, half a second at 4 bytes a frame, or 88200
    // bytes. A copy of them would need a block at least that large.
    EXPECT_LT(plat::largestAllocation(), size_t(44100 / 2 * 4));
    const double level = 10000 * std::pow(10.0, 300 / 2000.0);
    OruWave::owPlay(0);
    EXPECT_NEAR(listen(), level, 3);
    // To its end, where the data chunk ends, and not a sample further.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // Filler bytes taken for samples would read 0x7F7F, or 32639, more than twice the expected
    // level even before the gain.
    EXPECT_LE(plat::takeSoundPeak(), level + 3);
    EXPECT_EQ(listen(), 0);
}

// A user's file in another format: the mixer converts it while loading.
TEST_F(OruWaveMixerTest, AWavInAnotherFormatLoadsAndPlaysAtItsLevel) {
    writeDc("user.wav", 40 * 256, 3, 22050, 1, 8);
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    ASSERT_TRUE(OruWave::owLoadSegment(0, "user.wav", false));
    OruWave::owPlay(0);
    // The expected level is 10240 * 1.413, about 14464. The tolerance is wider than in the tests
    // without conversion, since resampling and widening to 16 bits may shift values a little.
    EXPECT_NEAR(listen(), 40 * 256 * std::pow(10.0, 300 / 2000.0), 40);
}

// Effects that together pass the limiter's threshold are bent below its
// ceiling instead of clipping; below it (the test above) sums are exact.
TEST_F(OruWaveMixerTest, LoudEffectsTogetherStayBelowFullScale) {
    writeDc("loud.wav", 20000, 3);
    writeDc("louder.wav", 16000, 3);
    plat::setEffectsRoom(true);
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    ASSERT_TRUE(OruWave::owLoadSegment(0, "loud.wav", false));
    ASSERT_TRUE(OruWave::owLoadSegment(1, "louder.wav", false));
    OruWave::owPlay(0);
    OruWave::owPlay(1);
    // With the gain the two levels are about 28251 and 22601, together 50852, well past the 16-bit
    // limit of 32767. The peak must therefore lie on the bent part of the curve, between threshold
    // and ceiling.
    int peak = listen();
    EXPECT_GT(peak, plat::kLimitThreshold * 32768);
    EXPECT_LE(peak, plat::kLimitCeiling * 32768 + 1);
}

// The room's tail sounds on once the effect has ended, below it, and then
// falls silent.
TEST_F(OruWaveMixerTest, AnEffectRingsOnInTheRoomAfterItEndsThenFallsSilent) {
    writeTone("tone.wav", 10000, 0.3, 440);
    plat::setEffectsRoom(true);
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    ASSERT_TRUE(OruWave::owLoadSegment(0, "tone.wav", false));
    OruWave::owPlay(0);
    const int dry = listen();
    EXPECT_GT(dry, 10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));  // past its end
    // Drops the peak that still contains the effect itself, so the reading after the next wait
    // holds the tail alone.
    plat::takeSoundPeak();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const int tail = plat::takeSoundPeak();
    EXPECT_GT(tail, 0);
    EXPECT_LT(tail, dry / 5);
    // Together with the waits above this exceeds the two seconds within which the room's answer to
    // a click must have died out.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    plat::takeSoundPeak();
    EXPECT_EQ(listen(), 0);
}

// The mixer's channels as SDL_mixer keeps them: its thread may mix between
// any two calls, and a channel loses its effect whenever it halts, ends or
// starts again. Every such mix is checked: a channel that plays without the
// effects' bus would be heard without their gain and limiter.
struct ChannelModel {
    // The two flags are kept apart because attaching to a silent channel is allowed and holds
    // until playback begins. The model has 64 channels.
    std::vector<bool> playing = std::vector<bool>(64), onBus = std::vector<bool>(64);
    std::vector<std::string> bypasses;
    std::vector<int> started;
    // Called after each modelled change, as if the mixer thread ran at that very moment, so even a
    // gap between two calls is caught.
    void mix(const std::string& after) {
        for (size_t ch = 0; ch < playing.size(); ++ch)
            if (playing[ch] && !onBus[ch]) bypasses.push_back("channel " + std::to_string(ch) + " after " + after);
    }
    // Stands for a sound running out by itself, which the service does not cause. The channel
    // loses its bus as it does on a halt.
    void end(int ch) {
        if (playing[size_t(ch)]) playing[size_t(ch)] = onBus[size_t(ch)] = false;
        mix("its end");
    }
    // The order that passes is halt, attach, play. Attaching before the halt loses the bus when
    // the sounding channel is halted, and playing before attaching is recorded by the mix right
    // after the play. The functions capture `this`, so the model has to outlive their use.
    plat::EffectChannelCalls calls() {
        return {[this](int ch) { return bool(playing[size_t(ch)]); },
                [this](int ch) {
                    if (playing[size_t(ch)]) playing[size_t(ch)] = onBus[size_t(ch)] = false;
                    mix("halt");
                },
                [this](int ch) {
                    onBus[size_t(ch)] = true;
                    mix("attach");
                },
                [this](int ch, int) {
                    // Playing over a sounding channel drops the bus even if it was just attached,
                    // so a restart without a halt is reported as a bypass.
                    if (playing[size_t(ch)]) onBus[size_t(ch)] = false;  // ends what played there
                    playing[size_t(ch)] = true;
                    started.push_back(ch);
                    mix("play");
                    return true;
                }};
    }
};

TEST_F(OruWaveMixerTest, NoMixEverPlaysAnEffectOutsideTheEffectsBus) {
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    ASSERT_TRUE(OruWave::owLoadSegment(0, "a.wav", false));
    ASSERT_TRUE(OruWave::owLoadSegment(1, "b.wav", false));
    ChannelModel model;
    plat::setEffectChannelCalls(model.calls());
    OruWave::owPlay(0);
    OruWave::owPlay(0);  // restarts while it sounds
    OruWave::owPlay(1);
    ASSERT_EQ(model.started.size(), 3u);
    // Ends the channel used by the first play, so the next owPlay(0) also has to cope with a sound
    // that stopped without the service's doing.
    model.end(model.started[0]);
    OruWave::owPlay(0);  // after it ended on its own
    OruWave::owStopAll();
    OruWave::owPlay(1);
    OruWave::owPlay(0);
    // Takes the model's functions out before the model goes out of scope; the fixture's owDispose
    // runs after that.
    plat::setEffectChannelCalls({});
    EXPECT_EQ(model.started.size(), 6u);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(model.bypasses.empty()) << model.bypasses.front() << " (" << model.bypasses.size() << " in all)";
}

// The mixed output as SDL's disk driver writes it, from the mixer's open to
// its close (then the file is complete).
class CapturedOutput {
public:
    // Has to be built before owInitialize, as SDL reads these variables when it opens the audio
    // device. The old values are copied into strings because a later setenv may invalidate the
    // pointer from getenv.
    CapturedOutput() {
        for (auto& [name, value] : {std::pair<const char*, const char*>{"SDL_AUDIODRIVER", "disk"},
                                    {"SDL_DISKAUDIOFILE", "out.raw"}}) {
            const char* old = getenv(name);
            kept_.push_back({name, old ? old : "", old != nullptr});
            setenv(name, value, 1);
        }
    }
    ~CapturedOutput() {
        for (auto& k : kept_)
            if (k.set)
                setenv(k.name, k.value.c_str(), 1);
            else
                unsetenv(k.name);
    }
    // Call it after owDispose, when the mixer has closed the file. The samples are interleaved,
    // left at even and right at odd indices.
    std::vector<int16_t> samples() const {
        std::string b = readFile("out.raw");
        std::vector<int16_t> s(b.size() / 2);
        memcpy(s.data(), b.data(), s.size() * 2);
        return s;
    }

private:
    struct Kept {
        const char* name;
        std::string value;
        // Tells a variable that was unset from one that was set to an empty value, so the
        // destructor can put back either state.
        bool set;
    };
    std::vector<Kept> kept_;
};

// The largest change from one frame to the next on either side.
int largestStep(const std::vector<int16_t>& s) {
    int step = 0;
    // Compares samples two apart, the same side in neighbouring frames. The subtraction is done in
    // int, so even a jump across the full 16-bit range does not overflow.
    for (size_t i = 2; i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - 2]));
    return step;
}

// An effect halted while it sounds, started again or stopped, fades out over
// a few milliseconds instead of dropping to silence in one step.
TEST_F(OruWaveMixerTest, AnEffectCutOffWhileItSoundsFadesOutWithoutAStep) {
    writeDc("steady.wav", 16000, 3);
    plat::setEffectsRoom(true);  // the fade goes through it as the effects do
    CapturedOutput out;
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    ASSERT_TRUE(OruWave::owLoadSegment(0, "steady.wav", false));
    OruWave::owPlay(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    OruWave::owPlay(0);  // ramps in again from silence
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    OruWave::owStopAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    OruWave::owDispose();
    const std::vector<int16_t> s = out.samples();
    // At least a quarter of a second of stereo sound, so that an empty or cut-short capture fails
    // here and not in the search for falls.
    ASSERT_GT(s.size(), 44100u / 2);
    const double level = 16000 * std::pow(10.0, 300 / 2000.0);
    // Both cuts heard, each from the full level to near silence in at most
    // 5 ms.
    std::vector<size_t> falls;
    // Follows the left side. A fall runs from the last sample above 90 % of the level, about
    // 20341, to the first below 10 %, about 2260. The gap between the two marks keeps small
    // changes from counting twice, and `high` keeps the ramps upward from counting at all.
    size_t lastHigh = 0;
    bool high = false;
    for (size_t i = 0; i < s.size(); i += 2) {
        if (s[i] > 0.9 * level) {
            high = true;
            lastHigh = i;
        } else if (high && s[i] < 0.1 * level) {
            high = false;
            // `i` counts samples, two to a frame, so the distance is halved to give frames.
            falls.push_back((i - lastHigh) / 2);
        }
    }
    // One fall for the replay and one for owStopAll. The limit of 5 ms below is 220 frames.
    ASSERT_EQ(falls.size(), 2u);
    for (size_t frames : falls) EXPECT_LE(frames, 44100u * 5 / 1000);
    const int step = largestStep(s);
    // A fiftieth of the level is about 452, whereas an abrupt cut would step by the full 22601 or
    // so.
    EXPECT_LT(step, level / 50) << "at a level of " << level;
    RecordProperty("largest_step", step);
}

// An effect that plays to its end is heard sample for sample as its file
// holds it, with the gain: its end, even on a loud sample, is not a cut.
TEST_F(OruWaveMixerTest, AnEffectPlayedToItsEndIsHeardUnchanged) {
    writeDc("short.wav", 12000, 0.2);  // ends on its full level
    const std::string wav = readFile("short.wav");
    // Skips the 44-byte header and reads the rest as 16-bit samples.
    std::vector<int16_t> file((wav.size() - 44) / 2);
    memcpy(file.data(), wav.data() + 44, file.size() * 2);
    CapturedOutput out;
    ASSERT_TRUE(OruWave::owInitialize(nullptr));
    ASSERT_TRUE(OruWave::owLoadSegment(0, "short.wav", false));
    OruWave::owPlay(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    OruWave::owDispose();
    const std::vector<int16_t> s = out.samples();
    const float gain = float(std::pow(10.0, 300 / 2000.0));
    // The silence before playback has no fixed length, so capture and file are lined up at their
    // first non-zero sample. Both find it on the left side of the ramp's second frame, where the
    // file holds 5.
    auto heard = std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; });
    auto first = std::find_if(file.begin(), file.end(), [](int16_t v) { return v != 0; });
    // Ensures that the comparison below stays inside the capture: the rest of the file plus 100
    // ms, 8820 samples in stereo.
    ASSERT_GE(s.end() - heard, file.end() - first + 2 * 44100 / 10) << "not played to its end and 100 ms on";
    std::vector<int16_t> expected;
    for (auto v = first; v != file.end(); ++v) expected.push_back(plat::limitSample(*v * gain));
    // The added zeros demand silence straight after the last sample; a fade added at a natural end
    // would be reported as a difference.
    expected.resize(expected.size() + 2 * 44100 / 10, 0);
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != heard[ptrdiff_t(i)]) {
            ADD_FAILURE() << "frame " << i / 2 << ": " << heard[ptrdiff_t(i)] << " for " << expected[i];
            break;
        }
}

TEST(SoundLimiter, PassesSumsUpToTheThresholdAndBendsLouderOnesBelowTheCeiling) {
    const float threshold = plat::kLimitThreshold * 32768, ceiling = plat::kLimitCeiling * 32768;
    // Up to and including the threshold the result is just the rounded sum, so 1000.4 gives 1000
    // and -1000.6 gives -1001.
    for (float v : {0.0f, 1.0f, -1.0f, 1000.4f, -1000.6f, 12345.0f, threshold - 0.5f, threshold, -threshold})
        EXPECT_EQ(plat::limitSample(v), std::lround(v)) << v;
    int last = plat::limitSample(threshold);
    // Sweeps from just above the threshold to eight times full scale, checking order, ceiling and
    // symmetry at each step.
    for (float v = threshold + 1; v < 8 * 32768; v += 37) {
        int y = plat::limitSample(v);
        EXPECT_GE(y, last) << v;  // keeps the order of the sums
        EXPECT_LE(y, ceiling + 0.5f) << v;
        EXPECT_EQ(plat::limitSample(-v), -y) << v;
        last = y;
    }
    // Gentle: no corner at the threshold, the slope falls from 1.
    int above = plat::limitSample(threshold + 200) - plat::limitSample(threshold);
    // A sum 200 past the threshold should come out about 199.9 higher on the tanh curve, so the
    // rise stays close to 200 without exceeding it.
    EXPECT_LE(above, 200);
    EXPECT_GE(above, 180);
    EXPECT_GT(last, ceiling - 2);
}

// The limiter's curve in figures of its own, worked out by hand from a
// threshold of 0.8 and a ceiling of 0.98 of full scale (26214.4 and
// 32112.64): t + (c - t) * tanh((|v| - t) / (c - t)) above the threshold.
TEST(SoundLimiter, BendsFromFourFifthsOfFullScaleTowardTheCeiling) {
    // For 29000 the excess is 2785.6 over a span of 5898.24, a ratio of 0.472. Its tanh is 0.440,
    // which gives 26214.4 + 2595.4, rounded to 28810.
    const struct {
        float sum;
        int out;
    } cases[] = {{26214, 26214}, {27000, 26995}, {29000, 28810}, {32767, 30959}, {40000, 32004}, {1e6f, 32113}};
    for (const auto& c : cases) {
        EXPECT_EQ(plat::limitSample(c.sum), c.out) << c.sum;
        EXPECT_EQ(plat::limitSample(-c.sum), -c.out) << c.sum;
    }
}

// The effects' bus after a mix, at the mixer's rate: `bus` is joined to
// `out`, both interleaved stereo, a mixer period at a time.
std::vector<int16_t> throughTheBus(std::vector<float> bus, plat::RoomReverb* room, std::vector<int16_t> out = {}) {
    // Without music given, the output starts as silence; otherwise the samples passed in stay and
    // the bus is joined to them.
    out.resize(bus.size(), 0);
    for (size_t at = 0; at < bus.size(); at += 2048) {
        // Counts samples and not frames, so a full period is 1024 stereo frames; the last one may
        // be shorter.
        int count = int(std::min<size_t>(2048, bus.size() - at));
        plat::joinEffectsBus(&bus[at], &out[at], count, room);
    }
    return out;
}

// Sums the squares of both sides over the frames from `fromFrame` up to but not including
// `toFrame`, stopping early at the end of the data.
double energy(const std::vector<int16_t>& s, size_t fromFrame, size_t toFrame) {
    double e = 0;
    for (size_t i = 2 * fromFrame; i < 2 * toFrame && i < s.size(); ++i) e += double(s[i]) * s[i];
    return e;
}

TEST(EffectsRoom, AClickLeavesAShortQuietWideTailThatEndsInSilence) {
    const size_t rate = size_t(plat::kMixRate);
    plat::RoomReverb room(plat::kMixRate);
    std::vector<float> click(3 * rate * 2, 0.0f);
    click[0] = click[1] = 20000;
    std::vector<int16_t> out = throughTheBus(click, &room);
    EXPECT_EQ(out[0], 20000);  // the dry click itself, unchanged
    EXPECT_EQ(out[1], 20000);
    // The click is one frame with 20000 on both sides, so frame 0 is the dry sound and what
    // follows from frame 1 comes from the room.
    const double dry = 2.0 * 20000 * 20000, tail = energy(out, 1, 3 * rate);
    EXPECT_NEAR(10 * std::log10(tail / dry), plat::kRoomLevelDb, 1.0);
    // Keeps the constant itself in range: between -18 and -14 dB the tail carries roughly 1.6 to 4
    // % of the click's energy.
    EXPECT_GE(plat::kRoomLevelDb, -18);
    EXPECT_LE(plat::kRoomLevelDb, -14);
    // Wide: the two sides' tails differ and hardly correlate.
    double lr = 0, ll = 0, rr = 0;
    size_t differ = 0, frames = rate / 2;
    for (size_t f = 1; f < frames; ++f) {
        double l = out[2 * f], r = out[2 * f + 1];
        // Gathers the sums for a normalised correlation, which is 1 for identical sides and near 0
        // for unrelated ones.
        lr += l * r, ll += l * l, rr += r * r;
        differ += l != r;
    }
    EXPECT_GT(differ, frames * 8 / 10);
    EXPECT_LT(std::fabs(lr) / std::sqrt(ll * rr), 0.3);
    // Short: 30 dB down within half a second, then on down to nothing.
    EXPECT_LT(energy(out, rate / 2, rate), energy(out, 1, rate / 2) / 1000);
    // The tail must still be there in the second half-second, so a room that simply cuts off after
    // half a second fails.
    EXPECT_GT(energy(out, rate / 2, rate), 0);
    size_t last = 0;
    for (size_t i = 2; i < out.size(); ++i)
        if (out[i] != 0) last = i / 2;
    EXPECT_LT(last, 2 * rate);
    // Silent output could merely be a tail rounded to zero; the room also has to report that it
    // has finished.
    EXPECT_FALSE(room.ringing());
}

TEST(EffectsRoom, SilenceStaysSilentLoudNoiseNeitherGrowsNorPassesTheCeiling) {
    const size_t rate = size_t(plat::kMixRate);
    {
        plat::RoomReverb room(plat::kMixRate);
        std::vector<int16_t> music(10 * rate * 2);
        for (size_t i = 0; i < music.size(); ++i) music[i] = int16_t(8000 * std::sin(double(i / 2) * 0.05));
        // A silent bus must leave the music identical sample for sample, and must not set the room
        // ringing.
        EXPECT_EQ(throughTheBus(std::vector<float>(music.size(), 0.0f), &room, music), music);
        EXPECT_FALSE(room.ringing());
    }
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-3 * 32768.0f, 3 * 32768.0f);
    std::vector<float> loud(10 * rate * 2);
    for (float& v : loud) v = noise(random);
    // The room alone, its answer measured in the first second and the tenth.
    plat::RoomReverb room(plat::kMixRate);
    std::vector<float> wet = loud;
    // Works in place and takes a count of frames, unlike joinEffectsBus above. Subtracting the
    // untouched `loud` afterwards leaves just what the room added.
    room.process(wet.data(), int(wet.size() / 2));
    auto wetEnergy = [&](size_t second) {
        double e = 0;
        for (size_t i = 2 * rate * second; i < 2 * rate * (second + 1); ++i) e += double(wet[i] - loud[i]) * (wet[i] - loud[i]);
        return e;
    };
    EXPECT_GT(wetEnergy(0), 0);
    // Under steady noise the room's answer should level off. If its feedback built up, the tenth
    // second would far exceed the first.
    EXPECT_LT(wetEnergy(9), 1.5 * wetEnergy(0));
    // A fresh room, so the sound still held in the first one does not enter this measurement.
    plat::RoomReverb again(plat::kMixRate);
    int peak = 0;
    for (int16_t v : throughTheBus(loud, &again)) peak = std::max(peak, std::abs(int(v)));
    EXPECT_LE(peak, plat::kLimitCeiling * 32768 + 1);
    EXPECT_GT(peak, plat::kLimitThreshold * 32768);
}

TEST(OruWaveNoDevice, WithoutASoundDeviceNoEffectIsLoadedAndTheGameRuns) {
    TempDir dir;
    FakeDirectInput input;
    fake::Direct3D d3d;  // the frame step draws through a device
    fake::install(&d3d);
    const char* old = getenv("SDL_AUDIODRIVER");
    // Copied at once, since the setenv below may invalidate the pointer; `old` itself is later
    // used just to tell whether the variable was set.
    std::string keep = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    auto* main = new VNMain(true, nullptr, nullptr, true, 640, 480, 60, true);
    // The effects and the music both find no output; the user is told why once.
    std::string told = testing::internal::GetCapturedStderr();
    // Position 0 means the message is the first thing written, and the single newline counted
    // below means it was not repeated for the music.
    EXPECT_EQ(told.find("Mirokane: no sound: "), 0u) << told;
    EXPECT_NE(told.find("no-such-driver"), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_FALSE(OruWave::owmInitialized);
    EXPECT_TRUE(main->Frame(true));
    // Playing without an initialized service has to return quietly, as the game does not check for
    // sound before it asks for an effect here.
    OruWave::owPlay(0);
    // The game object goes before the fake device it draws through is taken away.
    delete main;
    fake::restore();
    if (old)
        setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    std::string log = readFile("_VN_Debug.log");
    // The engine's own start follows the failed InitAudio directly, so the missing device ends the
    // sound set-up but not the game's.
    EXPECT_NE(log.find(" <InitAudio>\r\n [NG]\r\n<OruEngine::oeInitializeOruEngine>"), std::string::npos) << log;
    EXPECT_EQ(log.find("owLoadSegment"), std::string::npos);
}

}  // namespace

// The generated effects and tunes: well-formed, distinct, and loaded by the game.
#include "devices/Bgm.h"
#include "devices/OruWave.h"
#include "engine/DebugLog.h"
#include "engine/VNMain.h"
#include "platform/hooks.h"
#include "support/FakeInput.h"
#include "support/BandEnergy.h"
#include "support/TestUtil.h"
#include "tools/assetgen/Audio.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

const char* const kEffects[] = {"start", "bound", "kick", "shoot", "fix",  "shot", "damage", "dead",
                                "hit",   "bomb",  "bomb2", "pi",   "1up", "item", "gover"};

uint32_t le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint32_t le16(const std::string& s, size_t at) { return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8; }

// An effect file's samples, channel by channel, of full scale 1.0.
std::vector<std::vector<float>> effectChannels(const char* name) {
    std::string wav = readFile(std::string(RUN_DIR) + "/snd/SE_" + name + ".wav");
    std::vector<std::vector<float>> c(plat::kMixChannels);
    if (wav.size() < 44) return c;
    size_t frames = std::min<size_t>(le32(wav, 40), wav.size() - 44) / 2 / plat::kMixChannels;
    for (size_t i = 0; i < frames; ++i)
        for (size_t ch = 0; ch < c.size(); ++ch)
            c[ch].push_back(float(int16_t(le16(wav, 44 + 2 * (i * c.size() + ch)))) / 32768.0f);
    return c;
}

double share(const std::vector<double>& e, double from, double to = 1e9) {
    double total = 0;
    for (double v : e) total += v;
    return audio::bandEnergy(e, from, to) / total;
}

// A tune decoded, full scale 1.0: its two sides (the same for a mono file),
// their mean, its channel count and rate.
struct Tune {
    std::vector<float> left, right, samples;
    int channels = 0, rate = 0;
};

Tune decode(const std::string& path) {
    Tune t;
    OggVorbis_File f;
    if (ov_fopen(path.c_str(), &f) != 0) return t;
    vorbis_info* info = ov_info(&f, -1);
    t.rate = int(info->rate);
    t.channels = info->channels;
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        long n = ov_read_float(&f, &pcm, 4096, &section);
        if (n <= 0) break;
        for (long i = 0; i < n; ++i) {
            float l = pcm[0][i], r = t.channels > 1 ? pcm[1][i] : l;
            t.left.push_back(l);
            t.right.push_back(r);
            t.samples.push_back((l + r) / 2);
        }
    }
    ov_clear(&f);
    return t;
}

Tune decodeTune(int number) { return decode(std::string(RUN_DIR) + "/snd/c70_" + std::to_string(number) + ".ogg"); }

double rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// The largest step between neighbouring samples in [from, to).
float largestStep(const std::vector<float>& s, size_t from, size_t to) {
    float m = 0;
    for (size_t i = from + 1; i < to; ++i) m = std::max(m, std::fabs(s[i] - s[i - 1]));
    return m;
}

TEST(Sounds, FifteenDistinctShortEffectsThatTheGameLoads) {
    TempDir dir;
    std::set<std::string> seen;
    ASSERT_EQ(system(("cp -r '" + std::string(RUN_DIR) + "/snd' .").c_str()), 0);
    for (const char* e : kEffects) {
        std::string wav = readFile(std::string("snd/SE_") + e + ".wav");
        ASSERT_GT(wav.size(), 44u) << e;
        EXPECT_EQ(wav.substr(0, 4) + wav.substr(8, 8), "RIFFWAVEfmt ") << e;
        // Stored as the mixer plays: 16-bit PCM at its rate and channel count.
        EXPECT_EQ(le16(wav, 20), 1u) << e;
        EXPECT_EQ(le16(wav, 22), uint32_t(plat::kMixChannels)) << e;
        EXPECT_EQ(le32(wav, 24), uint32_t(plat::kMixRate)) << e;
        EXPECT_EQ(le16(wav, 34), 16u) << e;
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

// Each effect starts and ends at silence (no click where the mixer starts
// or ends it), and holds nothing above 18 kHz, where only what folds back
// from beyond the Nyquist frequency of a naive square or saw would lie.
TEST(Sounds, EffectsStartAndEndAtSilenceAndAreBandLimited) {
    for (const char* e : kEffects) {
        auto channels = effectChannels(e);
        ASSERT_FALSE(channels[0].empty()) << e;
        for (const auto& c : channels) {
            EXPECT_LE(std::fabs(c.front()), 0.001f) << e;
            EXPECT_LE(std::fabs(c.back()), 0.001f) << e;
        }
        double top = share(audio::spectrum(channels[0]), 18000);
        EXPECT_LT(10 * std::log10(std::max(top, 1e-30)), -50) << e;
    }
}

// The level of an effect while it sounds, as the player hears it with the
// game's +3 dB, in dBFS: the RMS of `heard` (the effect `x` as it reaches
// the ear) over the twentieths of a second in which `x` is above -48 dBFS.
double soundingDb(const std::vector<float>& x, const std::vector<float>& heard) {
    const double gain = std::pow(10.0, 3.0 / 20);
    const size_t window = plat::kMixRate / 20;
    double sum = 0;
    size_t count = 0;
    for (size_t at = 0; at < x.size(); at += window) {
        size_t end = std::min(x.size(), at + window);
        if (rms(x, at, end) * gain > 1.0 / 256) {
            double r = rms(heard, at, end) * gain;
            sum += r * r * double(end - at), count += end - at;
        }
    }
    return 10 * std::log10(sum / double(count));
}

// The loudness of an effect while it sounds in dB against the music's RMS.
double overMusic(const std::vector<float>& x) { return soundingDb(x, x) - 20 * std::log10(kMusicRms); }

// The gun (every fourth frame while firing), its hits and the items (up to
// every third frame) play so often that they must stay soft and dull under
// the music; no effect stands out more than about 6 dB over it.
TEST(Sounds, FrequentEffectsSoftAndDullNoneFarOverTheMusic) {
    for (const char* e : kEffects) {
        std::vector<float> x = effectChannels(e)[0];
        ASSERT_FALSE(x.empty()) << e;
        EXPECT_LE(overMusic(x), 6.5) << e;
    }
    const struct {
        const char* name;
        int frames;  // the shortest usual time between two plays
    } frequent[] = {{"shot", 4}, {"hit", 4}, {"item", 3}};
    for (const auto& e : frequent) {
        std::vector<float> x = effectChannels(e.name)[0];
        EXPECT_LE(overMusic(x), -8) << e.name;
        EXPECT_LT(share(audio::spectrum(x), 4000), 0.02) << e.name;
        // Over before it is started again, which would cut it off (a
        // click): the mixer starts a sound at its next period of 1024
        // sample frames, which can bring two starts a period closer.
        double periods = std::floor(e.frames / 60.0 * plat::kMixRate / 1024);
        EXPECT_LE(x.size(), size_t(periods * 1024)) << e.name;
    }
}

// The hit, the item and the extra life can be told apart in a busy scene:
// their energy lies in different registers, and the hit falls where the
// other two rise.
TEST(Sounds, HitItemAndExtraLifeDistinct) {
    struct Heard {
        double centroid, first, second;  // Hz: the whole, its first and its second half
    };
    auto hear = [](const char* e) {
        std::vector<float> x = effectChannels(e)[0];
        std::vector<float> a(x.begin(), x.begin() + long(x.size() / 2)), b(x.begin() + long(x.size() / 2), x.end());
        return Heard{audio::centroid(audio::spectrum(x)), audio::centroid(audio::spectrum(a)),
                     audio::centroid(audio::spectrum(b))};
    };
    Heard hit = hear("hit"), item = hear("item"), oneUp = hear("1up");
    const Heard* all[] = {&hit, &item, &oneUp};
    for (const Heard* p : all)
        for (const Heard* q : all)
            if (p != q && p->centroid < q->centroid) {
                EXPECT_GT(q->centroid / p->centroid, 1.4) << p->centroid << " Hz, " << q->centroid << " Hz";
            }
    EXPECT_LT(hit.second, hit.first);
    EXPECT_GT(item.second, item.first);
    EXPECT_GT(oneUp.second, oneUp.first);
}

// A sound as small speakers give it (no bass), weighted for loudness.
std::vector<float> onSmallSpeaker(const std::vector<float>& x) {
    return audio::filtered(x, {audio::smallSpeaker(), audio::kWeighting()});
}

// The two filters that stand for what the player hears, at points of their
// responses: the small speakers' fourth-order high-pass (24 dB an octave)
// and the loudness weighting (+0.69 dB at 1 kHz, the shelf's +4 dB above,
// the low cut's -13 dB at 20 Hz).
TEST(Sounds, SmallSpeakerAndLoudnessWeightingResponses) {
    const struct {
        bool speaker;
        double hz, dB;
    } cases[] = {{true, 125, -24.1}, {true, 250, -3.0}, {true, 2000, 0}, {false, 20, -13.3},
                 {false, 1000, 0.69}, {false, 10000, 4.0}};
    for (const auto& c : cases) {
        std::vector<float> x(plat::kMixRate);
        for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(2 * M_PI * c.hz * double(i) / plat::kMixRate));
        std::vector<float> y = audio::filtered(x, {c.speaker ? audio::smallSpeaker() : audio::kWeighting()});
        size_t settled = x.size() / 2;  // past the filters' start
        EXPECT_NEAR(20 * std::log10(rms(y, settled, y.size()) / rms(x, settled, x.size())), c.dB, 0.15)
            << c.hz << " Hz";
    }
}

// On a laptop's or a phone's speakers, which lose the bass, every effect
// still sounds over the game's two tunes as they do, weighted for loudness:
// none more than 9 dB under either, none more than 6 dB over.
TEST(Sounds, EffectsHoldTheirLevelOnSmallSpeakers) {
    std::vector<double> tunes;
    for (int n : {1, 2}) {
        Tune t = decodeTune(n);
        ASSERT_GT(t.rate, 0) << n;
        double sum = 0;
        for (const std::vector<float>* side : {&t.left, &t.right}) {
            std::vector<float> heard = onSmallSpeaker(*side);
            sum += std::pow(rms(heard, 0, heard.size()), 2) / 2;
        }
        tunes.push_back(10 * std::log10(sum));
    }
    for (const char* e : kEffects) {
        std::vector<float> x = effectChannels(e)[0];
        ASSERT_FALSE(x.empty()) << e;
        double level = soundingDb(x, onSmallSpeaker(x));
        for (size_t n = 0; n < tunes.size(); ++n) {
            EXPECT_GE(level - tunes[n], -9) << e << " against c70_" << n + 1;
            EXPECT_LE(level - tunes[n], 6) << e << " against c70_" << n + 1;
        }
    }
}

// The wall kick, an enemy's blast, a game-over letter and the gun lie in
// registers of their own, as the hit, the item and the extra life do.
TEST(Sounds, KickBlastGameOverAndGunDistinct) {
    const char* const names[] = {"kick", "bomb", "gover", "shot"};
    double centroid[4];
    for (int i = 0; i < 4; ++i) centroid[i] = audio::centroid(audio::spectrum(effectChannels(names[i])[0]));
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_GT(std::max(centroid[i], centroid[j]) / std::min(centroid[i], centroid[j]), 1.4)
                << names[i] << " " << centroid[i] << " Hz, " << names[j] << " " << centroid[j] << " Hz";
}

// Deep in the game the items sound up to every third frame, in trains of
// seconds: each is soft where the ear is most sensitive, its energy from 2
// to 4 kHz at least 6 dB below that of the pure glint it replaces (-49.6 dB
// of full scale over a second).
TEST(Sounds, ItemSoftWhereTheEarIsMostSensitive) {
    std::vector<float> x = effectChannels("item")[0];
    ASSERT_FALSE(x.empty());
    double energy = audio::bandEnergy(audio::spectrum(x), 2000, 4000) / plat::kMixRate;
    EXPECT_LE(10 * std::log10(energy), -55.6);
}

// Lengths as the game's schedule needs them, the mix's headroom, and the
// form of the looping tunes.
TEST(Sounds, TunesFitTheirScenesAndLeaveHeadroom) {
    const struct {
        int number;
        double minSeconds, maxSeconds;
    } cases[] = {
        {1, 150, 200},            // the first 100 m (about 3.5 minutes): a long loop
        {2, 150, 200},            // the rest of the game: most of it
        {3, 3, 7.5},              // game over: ends before the opening replaces it (471 frames)
        {4, 3, 7.5},              // game over with a rank
        {5, 31.5, 40},            // the opening's 1268 frames and the title's 600 (31.1 s) until its demo
    };
    std::vector<Tune> tunes(6);
    for (const auto& c : cases) {
        Tune& t = tunes[size_t(c.number)] = decodeTune(c.number);
        ASSERT_GT(t.rate, 0) << c.number;
        double seconds = double(t.samples.size()) / t.rate;
        EXPECT_GE(seconds, c.minSeconds) << c.number;
        EXPECT_LE(seconds, c.maxSeconds) << c.number;
        // About -20 dBFS over both sides, with peaks far from full scale: the
        // effects play over it.
        double level = std::hypot(rms(t.left, 0, t.left.size()), rms(t.right, 0, t.right.size())) / std::sqrt(2.0);
        EXPECT_NEAR(20 * std::log10(level), -20, 1.5) << c.number;
        float peak = 0;
        for (const std::vector<float>* side : {&t.left, &t.right})
            for (float v : *side) peak = std::max(peak, std::fabs(v));
        EXPECT_LT(peak, 0.6f) << c.number;
    }
    for (int n : {1, 2}) {
        // The loop joins without a click on either side: the step from the
        // last sample to the first is no larger than the steps around it.
        for (const std::vector<float>* side : {&tunes[size_t(n)].left, &tunes[size_t(n)].right}) {
            const std::vector<float>& s = *side;
            size_t around = size_t(tunes[size_t(n)].rate / 100);
            float seam = std::fabs(s.front() - s.back());
            EXPECT_LE(seam, std::max(largestStep(s, 0, around), largestStep(s, s.size() - around, s.size()))) << n;
        }
    }
    // The tunes played once end in silence.
    for (int n : {3, 4, 5}) {
        const std::vector<float>& s = tunes[size_t(n)].samples;
        EXPECT_LT(rms(s, s.size() - size_t(tunes[size_t(n)].rate / 20), s.size()), 0.002) << n;
    }
    // The ranked game over is the brighter one: more of its energy lies in
    // the sample-to-sample differences (the upper frequencies).
    auto brightness = [](const std::vector<float>& s) {
        std::vector<float> d(s.size());
        for (size_t i = 1; i < s.size(); ++i) d[i] = s[i] - s[i - 1];
        return rms(d, 0, d.size()) / rms(s, 0, s.size());
    };
    EXPECT_GT(brightness(tunes[4].samples), 1.5 * brightness(tunes[3].samples));
}

// The loudness of each span of four bars, in dBFS over both sides.
std::vector<double> fourBarLevels(const Tune& t, double bpm) {
    const size_t span = size_t(std::lround(16 * 60.0 / bpm * t.rate));
    std::vector<double> out;
    for (size_t at = 0; at + span <= t.left.size(); at += span)
        out.push_back(20 * std::log10(std::hypot(rms(t.left, at, at + span), rms(t.right, at, at + span)) / std::sqrt(2.0)));
    return out;
}

// The deep game's tune plays for most of every game: quiet and loud
// sections, its loud ones a step above the first tune's.
TEST(Sounds, TheDeepTuneIsLongAndRisesAndFalls) {
    Tune first = decodeTune(1), deep = decodeTune(2);
    ASSERT_GT(deep.rate, 0);  // its length: in the table above
    std::vector<double> levels = fourBarLevels(deep, 168), firstLevels = fourBarLevels(first, 150);
    ASSERT_GE(levels.size(), 26u);
    ASSERT_FALSE(firstLevels.empty());
    auto [quiet, loud] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_GE(*loud - *quiet, 6.0);
    EXPECT_GT(*quiet, -30.0);  // a breakdown, not a silence
    EXPECT_GT(*loud, *std::max_element(firstLevels.begin(), firstLevels.end()) + 1.0);
}

// The first game's tune plays for the first 100 m: sections that rise and
// fall (as the deep one's do, with its loud ones still above), none silent.
// The deep tune follows its fade and a gap of 5 s, and opens at once at
// least as loud as the first one is on average.
TEST(Sounds, TheGameTuneRisesAndFallsAndTheDeepOneOpensWithEnergy) {
    Tune first = decodeTune(1), deep = decodeTune(2);
    ASSERT_GT(first.rate, 0);
    ASSERT_GT(deep.rate, 0);
    std::vector<double> levels = fourBarLevels(first, 150), deepLevels = fourBarLevels(deep, 168);
    ASSERT_FALSE(levels.empty());  // its length: in the table above
    ASSERT_FALSE(deepLevels.empty());
    auto [quiet, loud] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_GE(*loud - *quiet, 6.0);
    EXPECT_GT(*quiet, -30.0);
    double average = 20 * std::log10(std::hypot(rms(first.left, 0, first.left.size()), rms(first.right, 0, first.right.size())) /
                                     std::sqrt(2.0));
    EXPECT_GE(deepLevels.front(), average);
}

// The opening's tune is not stopped by the opening: it plays on over the
// title, which stops it at the demo 600 frames later. No half second from
// the opening's end (its 1268th frame) to the demo is silent.
TEST(Sounds, TheOpeningTunePlaysOnOverTheTitle) {
    Tune t = decodeTune(5);
    ASSERT_GT(t.rate, 0);
    const size_t half = size_t(t.rate / 2), end = size_t((1268 + 600) / 60.0 * t.rate);
    ASSERT_LE(end, t.samples.size());
    for (size_t at = size_t(1268 / 60.0 * t.rate); at < end; at += half) {
        double level = rms(t.samples, at, std::min(end, at + half));
        EXPECT_GT(20 * std::log10(std::max(level, 1e-9)), -40) << double(at) / t.rate << " s";
    }
}

// Every tune is stereo, its two sides apart (the voices placed across the
// field and a room around them), and begins and ends at silence; the loops'
// seams stay continuous (above).
TEST(Sounds, TunesAreStereoAndBeginAndEndInSilence) {
    for (int n = 1; n <= 5; ++n) {
        Tune t = decodeTune(n);
        ASSERT_GT(t.rate, 0) << n;
        EXPECT_EQ(t.channels, 2) << n;
        std::vector<float> side(t.left.size());
        for (size_t i = 0; i < side.size(); ++i) side[i] = (t.left[i] - t.right[i]) / 2;
        // The side signal at least an eighth of the middle's level (-18 dB): more
        // than the room alone makes.
        EXPECT_GT(rms(side, 0, side.size()), 0.12 * rms(t.samples, 0, t.samples.size())) << n;
        for (const std::vector<float>* s : {&t.left, &t.right}) {
            EXPECT_LE(std::fabs(s->front()), 0.001f) << n;
            EXPECT_LE(std::fabs(s->back()), 0.001f) << n;
        }
    }
}

TEST(Sounds, EveryTunePlays) {
    bgmInitialize(true);
    for (int i = 1; i <= 5; ++i) {
        std::string tune = std::string(RUN_DIR) + "/snd/c70_" + std::to_string(i) + ".ogg";
        bgmPlay(tune.c_str(), i <= 2);
        plat::waitForMusicStart();
        EXPECT_TRUE(plat::musicPlaying()) << tune;
    }
    bgmDispose();
}

}  // namespace

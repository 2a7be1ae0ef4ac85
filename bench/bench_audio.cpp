// The audio report: plays, through the real mixer into files (SDL's disk
// audio driver), the opening, the title and a minute of the demo; a game
// from 0 m with the pilot's input; and a heavy scene, a game placed at
// 9999 m with a boss of 64 bits, waves and hundreds of EX items, also
// piloted. Each is played as the whole mix, the music alone (effects not
// loaded) and the effects alone (no music); the game is deterministic, so
// all three hear the same game. It prints the peak, the share of samples at
// full scale and the RMS of each, the balance of effects against music
// (overall and in the melody's band, 0.8 to 2.5 kHz), and each effect
// file's level while it sounds against the music's; then the same as small
// speakers give it (a 250 Hz high-pass, weighted for loudness), with the
// level from 2 to 4 kHz, where the ear is most sensitive.
// The game runs in step with the output (within a mixer buffer or two), so
// the capture sounds as in play, only faster than real time.
//
// usage: bench_audio RUN_DIR [OUT_DIR]; OUT_DIR keeps the captures as WAVs.
#include "actors/VNBossMan.h"
#include "devices/Bgm.h"
#include "devices/OruInput.h"
#include "engine/OruEngine.h"
#include "engine/VNMain.h"
#include "game/GameDefs.h"
#include "game/VNWork.h"
#include "platform/hooks.h"
#include "platform/vcl.h"
#include "tests/support/BandEnergy.h"
#include "tools/assetgen/Pilot.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const int kFrameSamples = plat::kMixRate / 60;  // sample frames per game frame
const int kDemoFrames = 3600;
// The piloted games: the game from 0 m plays on past the minute that the
// demo already covers (to its game over or three minutes); the heavy scene
// is measured from the second tune on: the game fades the first out in its
// second update, and starts the second 300 updates later.
const int kGameFrames = 3 * 3600;
const int kHeavyStart = 301, kHeavyFrames = 3600;
const int kHeavyDepth = 9999;

enum Play { PLAY_DEMO, PLAY_GAME, PLAY_HEAVY };

struct Section {
    const char* name;
    uint64_t from, to;  // sample frames
};

struct Capture {
    std::vector<int16_t> samples;  // interleaved
    std::vector<Section> sections;
    // Where a piloted game stood at its end.
    int depth = 0, lives = 0, frames = 0;
    uint32_t score = 0;
};

// Runs the game from its start until a minute into the demo, or from the
// opening straight into a piloted game, capturing. The output goes into a
// pipe of one page: the mixer can get at most a buffer or two ahead of what
// has been read, and a frame runs only once the output has been read up to
// the sample at which the frame starts.
Capture capture(const fs::path& folder, const fs::path& fifo, Play play) {
    fs::current_path(folder);
    mkfifo(fifo.c_str(), 0600);
    setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
    int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // before the mixer opens it to write
    if (fd < 0) {
        perror(fifo.c_str());
        exit(1);
    }
    fcntl(fd, F_SETPIPE_SZ, 4096);
    Capture c;
    std::string bytes;
    auto readUpTo = [&](size_t want) {
        char buffer[4096];
        while (bytes.size() < want) {
            ssize_t n = read(fd, buffer, std::min(sizeof buffer, want - bytes.size()));
            if (n > 0)
                bytes.append(buffer, size_t(n));
            else
                poll(nullptr, 0, 0);
        }
    };
    const size_t frameBytes = size_t(kFrameSamples) * plat::kMixChannels * 2;
    std::thread drain;
    {
        TForm form(nullptr, "Mirokane", 640, 480);
        VNMain game(false, form.Handle(), HInstance(), true, 640, 480, 60, true);
        const char* names[] = {"opening", "title", "demo"};
        int scene = -1, demoFrames = 0, gameFrames = 0;
        Pilot pilot;
        for (uint64_t f = 0;; ++f) {
            readUpTo(f * frameBytes);
            bool changed = OruEngine::oemSceneId != scene && (OruEngine::oemFlags & OE_SCENE_ALIVE);
            if (changed) scene = OruEngine::oemSceneId;
            if (play == PLAY_DEMO) {
                if (changed) {
                    if (!c.sections.empty()) c.sections.back().to = f * kFrameSamples;
                    if (c.sections.size() < 3) c.sections.push_back({names[c.sections.size()], f * kFrameSamples, 0});
                }
                if (scene == SCENE_GAME && ++demoFrames > kDemoFrames) {
                    c.sections.back().to = f * kFrameSamples;
                    break;
                }
            } else if (changed && scene == SCENE_OPENING) {
                // As the title starts its demo, but with the pilot's words in
                // place of the replay's.
                bgmStop();
                VNWork::Instance()->StartGame(true);
                if (play == PLAY_HEAVY) VNWork::Instance()->depth = kHeavyDepth;
                OruEngine::oemNextScene = SCENE_GAME;
            } else if (scene == SCENE_GAME) {
                VNWork* work = VNWork::Instance();
                if (play == PLAY_HEAVY && gameFrames == 0) new VNBossMan();
                // The game has run gameFrames + 1 updates (its first before it showed here).
                int start = play == PLAY_HEAVY ? kHeavyStart : 0;
                int end = start + (play == PLAY_HEAVY ? kHeavyFrames : kGameFrames);
                if (gameFrames == start)
                    c.sections.push_back({play == PLAY_HEAVY ? "9999 m" : "from 0 m", f * kFrameSamples, 0});
                // The game ends with the play: the game-over jingle is not play.
                if (gameFrames >= end || !work->playing) {
                    c.sections.back().to = f * kFrameSamples;
                    c.depth = work->depth;
                    c.score = work->score;
                    c.lives = work->lives;
                    c.frames = gameFrames;
                    break;
                }
                ++gameFrames;
                gOruInput->oimRing[gOruInput->oimRingPos] = pilot.decide();
            }
            game.Frame(false);
        }
        // Closing the mixer waits for the audio thread, which may wait for
        // the pipe: drain it until the mixer closes its end.
        drain = std::thread([fd] {
            char sink[4096];
            for (;;) {
                ssize_t n = read(fd, sink, sizeof sink);
                if (n == 0 || (n < 0 && errno != EAGAIN)) break;
                if (n < 0) poll(nullptr, 0, 1);
            }
        });
    }
    drain.join();
    close(fd);
    fs::remove(fifo);
    size_t total = size_t(c.sections.back().to) * plat::kMixChannels;
    c.samples.resize(std::min(total, bytes.size() / 2));
    memcpy(c.samples.data(), bytes.data(), c.samples.size() * 2);
    return c;
}

// The melody's band, where the effects must leave the tunes room.
const double kBandLo = 800, kBandHi = 2500;

double dB(double v) { return v > 0 ? 20 * std::log10(v) : -99.0; }

struct Figures {
    double peak = 0, clipped = 0, limited = 0, rms = 0, activeRms = 0, active = 0;
    double band = 0;  // RMS in the melody's band
};

// Over sample frames [from, to): peak and RMS of full scale, the shares of
// samples at full scale and in the limiter's range, and the RMS over the 1/20 s windows that sound
// (above -48 dBFS), with the share of time they take.
Figures measure(const std::vector<int16_t>& s, uint64_t from, uint64_t to) {
    Figures f;
    size_t a = size_t(from) * plat::kMixChannels, b = std::min(s.size(), size_t(to) * plat::kMixChannels);
    if (a >= b) return f;
    double sum = 0, activeSum = 0;
    size_t clipped = 0, limited = 0, windows = 0, activeWindows = 0, activeCount = 0;
    int peak = 0;
    const size_t window = size_t(plat::kMixRate / 20) * plat::kMixChannels;
    for (size_t w = a; w < b; w += window) {
        double ws = 0;
        size_t e = std::min(b, w + window);
        for (size_t i = w; i < e; ++i) {
            int v = s[i];
            peak = std::max(peak, std::abs(v));
            if (v >= 32767 || v <= -32768) ++clipped;
            if (std::abs(v) > plat::kLimitThreshold * 32768) ++limited;
            ws += double(v) * v;
        }
        sum += ws;
        ++windows;
        if (std::sqrt(ws / double(e - w)) > 32768.0 / 256) {
            activeSum += ws;
            activeCount += e - w;
            ++activeWindows;
        }
    }
    f.peak = peak / 32768.0;
    f.clipped = double(clipped) / double(b - a);
    f.limited = double(limited) / double(b - a);
    f.rms = std::sqrt(sum / double(b - a)) / 32768.0;
    f.activeRms = activeCount ? std::sqrt(activeSum / double(activeCount)) / 32768.0 : 0;
    f.active = double(activeWindows) / double(windows);
    // The band, channel by channel, as the RMS is of every channel's samples.
    double bandSum = 0;
    for (int ch = 0; ch < plat::kMixChannels; ++ch) {
        std::vector<float> x;
        x.reserve((b - a) / plat::kMixChannels);
        for (size_t i = a + size_t(ch); i < b; i += plat::kMixChannels) x.push_back(float(s[i] / 32768.0));
        bandSum += audio::bandEnergy(audio::spectrum(x), kBandLo, kBandHi);
    }
    f.band = std::sqrt(bandSum / double(b - a));
    return f;
}

// One effect file as the game plays it: mono, of full scale.
std::vector<float> readEffect(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint32_t(uint8_t(b[at + size_t(i)])) << (8 * i);
        return v;
    };
    std::vector<float> x;
    int channels = 1;
    for (size_t at = 12; at + 8 <= b.size(); at += 8 + le(at + 4, 4)) {
        std::string id = b.substr(at, 4);
        if (id == "fmt ") channels = int(le(at + 10, 2));
        if (id != "data") continue;
        size_t n = std::min(size_t(le(at + 4, 4)), b.size() - at - 8) / 2 / size_t(channels);
        for (size_t i = 0; i < n; ++i) {
            double sum = 0;
            for (int c = 0; c < channels; ++c) sum += int16_t(le(at + 8 + 2 * (i * size_t(channels) + size_t(c)), 2));
            x.push_back(float(sum / channels / 32768.0));
        }
        break;
    }
    return x;
}

// Each effect alone as the player hears it over the music: its RMS over the
// 1/20 s windows in which it sounds, with the effects' +3 dB, against the
// music's RMS; its shares of energy in the melody's band, above 4 kHz and
// above 18 kHz (where a band-limited effect has next to none); its first and
// last samples.
void reportEffects(const fs::path& snd, double musicRms) {
    static const char* const names[] = {"start", "bound", "kick", "shoot", "fix",  "shot", "damage", "dead",
                                        "hit",   "bomb",  "bomb2", "pi",   "1up", "item", "gover"};
    printf("\n%-10s %6s %6s %12s %7s %7s %9s %8s %8s\n", "effect", "ms", "peak", "vs music dB", "band", ">4 kHz",
           ">18 kHz dB", "first", "last");
    const double gain = std::pow(10.0, 3.0 / 20);
    for (const char* name : names) {
        std::vector<float> x = readEffect(snd / (std::string("SE_") + name + ".wav"));
        if (x.empty()) continue;
        double peak = 0, total = 0, loud = 0;
        size_t loudCount = 0;
        const size_t window = plat::kMixRate / 20;
        for (size_t w = 0; w < x.size(); w += window) {
            double sum = 0;
            size_t e = std::min(x.size(), w + window);
            for (size_t i = w; i < e; ++i) sum += double(x[i]) * x[i], peak = std::max(peak, double(std::fabs(x[i])));
            if (std::sqrt(sum / double(e - w)) * gain > 1.0 / 256) loud += sum, loudCount += e - w;
        }
        std::vector<double> e = audio::spectrum(x);
        for (double v : e) total += v;
        double high = audio::bandEnergy(e, 4000, 1e9), top = audio::bandEnergy(e, 18000, 1e9);
        printf("%-10s %6.0f %6.1f %12.1f %6.1f%% %6.1f%% %9.1f %8.5f %8.5f\n", name,
               1000.0 * double(x.size()) / plat::kMixRate, dB(peak * gain),
               dB(std::sqrt(loud / double(std::max<size_t>(loudCount, 1))) * gain) - dB(musicRms),
               100 * audio::bandEnergy(e, kBandLo, kBandHi) / total, 100 * high / total, 10 * std::log10(std::max(top, 1e-30) / total), x.front(), x.back());
    }
}

// What a laptop's or a phone's small speakers give of [from, to): the RMS
// over both channels with the bass gone and weighted for loudness, and the
// RMS from 2 to 4 kHz, where the ear is most sensitive.
struct SmallSpeaker {
    double heard = 0, presence = 0;
};

SmallSpeaker measureSmallSpeaker(const std::vector<int16_t>& s, uint64_t from, uint64_t to) {
    SmallSpeaker f;
    size_t a = size_t(from) * plat::kMixChannels, b = std::min(s.size(), size_t(to) * plat::kMixChannels);
    if (a >= b) return f;
    double heard = 0, presence = 0;
    for (int ch = 0; ch < plat::kMixChannels; ++ch) {
        std::vector<float> x;
        x.reserve((b - a) / plat::kMixChannels);
        for (size_t i = a + size_t(ch); i < b; i += plat::kMixChannels) x.push_back(float(s[i] / 32768.0));
        presence += audio::bandEnergy(audio::spectrum(x), 2000, 4000);
        for (float v : audio::filtered(x, {audio::smallSpeaker(), audio::kWeighting()})) heard += double(v) * v;
    }
    f.heard = std::sqrt(heard / double(b - a));
    f.presence = std::sqrt(presence / double(b - a));
    return f;
}

// The balance on small speakers, part by part (effects alone against the
// music alone), and each effect file's level on them while it sounds, with
// the effects' +3 dB, against the music of the first game and of 9999 m.
void reportSmallSpeakers(const std::map<std::string, SmallSpeaker>& small, const std::vector<std::string>& played,
                         const fs::path& snd) {
    printf("\n%-10s %13s %11s %8s %14s %12s\n", "small spkr", "effects dBFS", "music dBFS", "eff-mus", "eff 2-4 kHz",
           "mus 2-4 kHz");
    for (const std::string& part : played) {
        auto e = small.find("effects alone/" + part), m = small.find("music alone/" + part);
        if (e == small.end() || m == small.end() || e->second.heard <= 0 || m->second.heard <= 0) continue;
        printf("%-10s %13.1f %11.1f %+8.1f %14.1f %12.1f\n", part.c_str(), dB(e->second.heard), dB(m->second.heard),
               dB(e->second.heard) - dB(m->second.heard), dB(e->second.presence), dB(m->second.presence));
    }
    auto music = [&](const char* part) {
        auto m = small.find(std::string("music alone/") + part);
        return m == small.end() ? 0.0 : m->second.heard;
    };
    const double first = music("from 0 m"), deep = music("9999 m"), gain = std::pow(10.0, 3.0 / 20);
    static const char* const names[] = {"start", "bound", "kick", "shoot", "fix",  "shot", "damage", "dead",
                                        "hit",   "bomb",  "bomb2", "pi",   "1up", "item", "gover"};
    printf("\n%-10s %14s %14s %12s\n", "effect", "vs 0 m dB", "vs 9999 m dB", "centroid Hz");
    for (const char* name : names) {
        std::vector<float> x = readEffect(snd / (std::string("SE_") + name + ".wav"));
        if (x.empty()) continue;
        std::vector<float> h = audio::filtered(x, {audio::smallSpeaker(), audio::kWeighting()});
        double sum = 0;
        size_t count = 0;
        const size_t window = plat::kMixRate / 20;
        for (size_t w = 0; w < x.size(); w += window) {
            double raw = 0, heard = 0;
            size_t e = std::min(x.size(), w + window);
            for (size_t i = w; i < e; ++i) raw += double(x[i]) * x[i], heard += double(h[i]) * h[i];
            if (std::sqrt(raw / double(e - w)) * gain > 1.0 / 256) sum += heard, count += e - w;
        }
        double level = dB(std::sqrt(sum / double(std::max<size_t>(count, 1))) * gain);
        printf("%-10s %+14.1f %+14.1f %12.0f\n", name, level - dB(first), level - dB(deep),
               audio::centroid(audio::spectrum(x)));
    }
}

void put(std::string& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b += char((v >> (8 * i)) & 0xFF);
}

void writeWav(const fs::path& path, const std::vector<int16_t>& s) {
    std::string b = "RIFF";
    uint32_t data = uint32_t(s.size() * 2);
    put(b, 36 + data, 4);
    b += "WAVEfmt ";
    put(b, 16, 4);
    put(b, 1, 2);
    put(b, plat::kMixChannels, 2);
    put(b, plat::kMixRate, 4);
    put(b, plat::kMixRate * plat::kMixChannels * 2, 4);
    put(b, plat::kMixChannels * 2, 2);
    put(b, 16, 2);
    b += "data";
    put(b, data, 4);
    b.append(reinterpret_cast<const char*>(s.data()), s.size() * 2);
    std::ofstream(path, std::ios::binary).write(b.data(), std::streamsize(b.size()));
}

// A copy of the run folder without the files that `skip` names.
fs::path copyWithout(const fs::path& run, const fs::path& to, const std::string& skip) {
    fs::create_directories(to);
    for (const char* sub : {"pixel", "snd", "rep"}) {
        fs::create_directories(to / sub);
        for (const auto& e : fs::directory_iterator(run / sub))
            if (e.path().filename().string().rfind(skip, 0) != 0 || skip.empty())
                fs::copy_file(e.path(), to / sub / e.path().filename(), fs::copy_options::overwrite_existing);
    }
    return to;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: bench_audio RUN_DIR [OUT_DIR]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);  // reading the pipe paces the output
    fs::path run = fs::absolute(argv[1]);
    char tmpl[] = "/tmp/mirokane-audio-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    fs::path work = tmpl;
    fs::path out = argc > 2 ? fs::absolute(argv[2]) : fs::path();
    if (!out.empty()) fs::create_directories(out);

    const struct {
        const char* name;
        const char* skip;  // files left out of the run folder
    } runs[] = {{"whole mix", ""}, {"music alone", "SE_"}, {"effects alone", "c70_"}};
    const struct {
        Play play;
        const char* file;
    } plays[] = {{PLAY_DEMO, ""}, {PLAY_GAME, "game-"}, {PLAY_HEAVY, "heavy-"}};
    std::map<std::string, Figures> figures;  // by run and part
    std::map<std::string, SmallSpeaker> small;
    std::vector<std::string> played;         // the parts, in order
    printf("%-14s %-10s %5s %9s %9s %7s %6s %-19s %s\n", "capture", "part", "peak", "clipped", "limited", "RMS", "dBFS",
           "sounding RMS (time)", "band dBFS");
    for (const auto& p : plays) {
        for (const auto& r : runs) {
            fs::path folder = copyWithout(run, work / r.name, r.skip);
            Capture c = capture(folder, work / "out.pcm", p.play);
            fs::current_path(run);
            fs::remove_all(folder);
            if (!out.empty()) {
                std::string file = p.file + std::string(r.name);
                std::replace(file.begin(), file.end(), ' ', '-');
                writeWav(out / (file + ".wav"), c.samples);
            }
            std::vector<Section> parts = c.sections;
            if (parts.size() == 3) parts.push_back({"title+demo", parts[1].from, parts[2].to});
            for (const Section& s : parts) {
                Figures f = measure(c.samples, s.from, s.to);
                figures[std::string(r.name) + "/" + s.name] = f;
                small[std::string(r.name) + "/" + s.name] = measureSmallSpeaker(c.samples, s.from, s.to);
                if (&r == runs) played.push_back(s.name);
                printf("%-14s %-10s %5.3f %8.4f%% %8.4f%% %7.4f %6.1f %6.4f (%3.0f%%)       %6.1f\n", r.name, s.name,
                       f.peak, 100 * f.clipped, 100 * f.limited, f.rms, dB(f.rms), f.activeRms, 100 * f.active,
                       dB(f.band));
            }
            if (p.play != PLAY_DEMO && &r == runs)
                printf("%-14s %-10s (%d frames: depth %d m, score %u, %d lives at the end)\n", "", c.sections[0].name,
                       c.frames, c.depth, c.score, c.lives);
        }
    }
    // Effects minus music: what the player hears of the tune under the effects.
    printf("\n%-10s %13s %11s %8s %14s %12s %8s\n", "balance", "effects dBFS", "music dBFS", "eff-mus",
           "effects band", "music band", "eff-mus");
    for (const std::string& part : played) {
        const Figures& e = figures["effects alone/" + part];
        const Figures& m = figures["music alone/" + part];
        if (e.rms <= 0 || m.rms <= 0) continue;
        printf("%-10s %13.1f %11.1f %+8.1f %14.1f %12.1f %+8.1f\n", part.c_str(), dB(e.rms), dB(m.rms),
               dB(e.rms) - dB(m.rms), dB(e.band), dB(m.band), dB(e.band) - dB(m.band));
    }
    reportEffects(run / "snd", figures["music alone/demo"].rms);
    reportSmallSpeakers(small, played, run / "snd");
    fs::remove_all(work);
    if (!out.empty()) printf("captures (44.1 kHz 16-bit stereo WAV) in %s\n", out.c_str());
    return 0;
}

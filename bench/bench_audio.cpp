// The audio report: plays the opening, the title and a minute of the demo
// through the real mixer into files (SDL's disk audio driver) and prints the
// peak, the share of samples at full scale and the RMS of the whole mix, of
// the music alone (effects not loaded) and of the effects alone (no music).
// The game runs in step with the output (within a mixer buffer or two), so
// the capture sounds as in play, only faster than real time.
//
// usage: bench_audio RUN_DIR [OUT_DIR]; OUT_DIR keeps the captures as WAVs.
#include "engine/VNMain.h"
#include "engine/OruEngine.h"
#include "game/GameDefs.h"
#include "platform/hooks.h"
#include "platform/vcl.h"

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
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const int kFrameSamples = plat::kMixRate / 60;  // sample frames per game frame
const int kDemoFrames = 3600;

struct Section {
    const char* name;
    uint64_t from, to;  // sample frames
};

struct Capture {
    std::vector<int16_t> samples;  // interleaved
    std::vector<Section> sections;
};

// Runs the game from its start until a minute into the demo, capturing. The
// output goes into a pipe of one page: the mixer can get at most a buffer or
// two ahead of what has been read, and a frame runs only once the output
// has been read up to the sample at which the frame starts.
Capture capture(const fs::path& folder, const fs::path& fifo) {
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
        int scene = -1, demoFrames = 0;
        for (uint64_t f = 0;; ++f) {
            readUpTo(f * frameBytes);
            if (OruEngine::oemSceneId != scene && (OruEngine::oemFlags & OE_SCENE_ALIVE)) {
                scene = OruEngine::oemSceneId;
                if (!c.sections.empty()) c.sections.back().to = f * kFrameSamples;
                if (c.sections.size() < 3) c.sections.push_back({names[c.sections.size()], f * kFrameSamples, 0});
            }
            if (scene == SCENE_GAME && ++demoFrames > kDemoFrames) {
                c.sections.back().to = f * kFrameSamples;
                break;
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

struct Figures {
    double peak = 0, clipped = 0, limited = 0, rms = 0, activeRms = 0, active = 0;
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
    return f;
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
    printf("%-14s %-10s %5s %9s %9s %7s %6s %s\n", "capture", "part", "peak", "clipped", "limited", "RMS", "dBFS",
           "sounding RMS (time)");
    for (const auto& r : runs) {
        fs::path folder = copyWithout(run, work / r.name, r.skip);
        Capture c = capture(folder, work / "out.pcm");
        if (!out.empty()) {
            std::string file = r.name;
            std::replace(file.begin(), file.end(), ' ', '-');
            writeWav(out / (file + ".wav"), c.samples);
        }
        std::vector<Section> parts = c.sections;
        if (parts.size() == 3) parts.push_back({"title+demo", parts[1].from, parts[2].to});
        for (const Section& s : parts) {
            Figures f = measure(c.samples, s.from, s.to);
            printf("%-14s %-10s %5.3f %8.4f%% %8.4f%% %7.4f %6.1f %6.4f (%3.0f%%)\n", r.name, s.name, f.peak,
                   100 * f.clipped, 100 * f.limited, f.rms, f.rms > 0 ? 20 * std::log10(f.rms) : -99.0, f.activeRms,
                   100 * f.active);
        }
    }
    fs::current_path(run);
    fs::remove_all(work);
    if (!out.empty()) printf("captures (44.1 kHz 16-bit stereo WAV) in %s\n", out.c_str());
    return 0;
}

// Pieces shared by the benchmarks that compare the game with a bare SDL2
// program: each side runs as a child process of the benchmark (the same
// binary with a mode argument) in a fresh copy of the run folder, and the
// parent reads what the child printed and how much it used.
#pragma once

#include "app/Main.h"
#include "devices/OruX.h"
#include "devices/VNAssets.h"
#include "platform/vcl.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// Milliseconds on the system-wide monotonic clock: parent and child read the same one.
inline double monotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Processor seconds of the whole process (every thread), user plus system.
inline double processorSeconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A real window when there is a display, SDL's offscreen driver otherwise;
// no sound card: the mixer still mixes, into nothing.
inline void defaultDrivers() {
    if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// The run folder: the first argument, or "run" beside the benchmark binary.
inline std::string runFolder(int argc, char** argv) {
    if (argc > 1) return argv[1];
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "run";
    std::string path(exe, size_t(n));
    return path.substr(0, path.rfind('/')) + "/run";
}

struct ChildResult {
    bool ok = false;
    std::string out;        // what it printed
    double startMs = 0;     // monotonic time just before the fork
    double maxRssMiB = 0;   // its peak resident memory
};

// Runs this binary again with `args` in a fresh copy of `run` and waits for it.
inline ChildResult runChild(const std::string& run, const std::vector<std::string>& args) {
    ChildResult r;
    char dir[] = "/tmp/mirokane-bench-XXXXXX";
    if (!mkdtemp(dir)) return r;
    std::string copy = "cp -r '" + run + "/.' '" + dir + "/'";
    if (system(copy.c_str()) != 0) {
        fprintf(stderr, "cannot copy %s\n", run.c_str());
        return r;
    }
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return r;
    exe[n] = 0;
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return r;
    r.startMs = monotonicMs();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[1], 1);
        close(pipeFd[0]);
        close(pipeFd[1]);
        if (chdir(dir) != 0) _exit(127);
        std::vector<char*> argv{exe};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe, argv.data());
        _exit(127);
    }
    close(pipeFd[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeFd[0], buffer, sizeof buffer)) > 0) r.out.append(buffer, size_t(got));
    close(pipeFd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.ok = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.maxRssMiB = usage.ru_maxrss / 1024.0;
    std::string clean = std::string("rm -rf '") + dir + "'";
    if (system(clean.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", dir);
    if (!r.ok) fprintf(stderr, "child %s failed (status %d):\n%s", args.empty() ? "" : args[0].c_str(), status,
                       r.out.c_str());
    return r;
}

// The number after "key " in a child's output, or -1.
inline double field(const std::string& out, const std::string& key) {
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + " ") == 0) return atof(line.c_str() + key.size() + 1);
    return -1;
}

// The real program as its entry point runs it (application, main form with
// its settings and frame clock, message loop), with `perFrame` called
// before each idle frame with the frame's index from 0, and once more with
// `frames` when the last of them has run, before the program ends.
inline int runGame(int frames, const std::function<void(int frame)>& perFrame) {
    TApplication app;
    app.Initialize();
    app.SetTitle("Mirokane");
    app.CreateForm(Form1);
    TIdleEvent idle = app.OnIdle;
    int frame = 0;
    app.OnIdle = [&](TObject* sender, bool& done) {
        perFrame(frame);
        idle(sender, done);
        if (++frame >= frames) app.Terminate();
    };
    app.Run();
    perFrame(frame);
    app.DestroyForms();
    Form1 = nullptr;
    return 0;
}

// The bare side: SDL2, SDL2_image and SDL2_mixer as a small program of
// their own would use them. The window, the OpenGL renderer drawing into
// it, and the mixer output the game opens.
struct BareProgram {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool mixer = false;

    bool open() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        window = SDL_CreateWindow("bare", 0, 0, 640, 480, SDL_WINDOW_OPENGL);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0)
            return false;
        mixer = true;
        Mix_Init(MIX_INIT_OGG);
        start = SDL_GetPerformanceCounter();
        return true;
    }
    ~BareProgram() {
        if (mixer) Mix_CloseAudio();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // One of the game's image files (they are stored scrambled) as a texture.
    SDL_Texture* loadTexture(int slot) {
        SDL_RWops* file = SDL_RWFromFile(VNTextureFile[slot], "rb");
        if (!file) return nullptr;
        std::vector<char> bytes(size_t(std::max<Sint64>(0, SDL_RWsize(file))));
        SDL_RWread(file, bytes.data(), 1, bytes.size());
        SDL_RWclose(file);
        OruX::oxDescramble(bytes.data(), unsigned(bytes.size()));
        SDL_Texture* t = IMG_LoadTexture_RW(renderer, SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
        if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
        return t;
    }

    // Takes the window's events, then waits for the end of frame `frame`
    // (from 0) at 60 frames a second, on deadlines counted from the opening.
    void endFrame(int frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        const Uint64 freq = SDL_GetPerformanceFrequency(), due = start + freq * Uint64(frame + 1) / 60;
        for (Uint64 now; (now = SDL_GetPerformanceCounter()) < due;)
            SDL_Delay(Uint32(std::max<Uint64>(1, (due - now) * 1000 / freq)));
    }

private:
    Uint64 start = 0;
};

}  // namespace bench

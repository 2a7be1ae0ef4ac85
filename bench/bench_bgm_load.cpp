// The music's load on the frame: for each game tune, the time the game's
// play call (bgmPlay) takes on the calling thread and the time until its
// music sounds, against the load it replaced (the file read whole, checked
// page by page and opened from memory, then played) and against a bare
// SDL2_mixer load of the file and play, in the same run. Medians of 21
// plays each. Run from the run folder, or give it; further arguments are
// more tunes to time, each also with the resident memory after its plays
// and how fast the mixer gets through it repeating (SDL's disk output
// without pauses, in a child process: through bgmPlay and through a bare
// Mix_LoadMUS of the file), in multiples of real time.
#include "devices/Bgm.h"
#include "platform/hooks.h"
#include "platform/soundfile.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double residentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The play as it was: everything on the calling thread.
Mix_Music* oldPlay(const std::string& path, std::string& bytes) {
    Mix_HaltMusic();
    if (!plat::readSoundFile(path, bytes) || !plat::checkOgg(bytes.data(), bytes.size()).empty()) return nullptr;
    Mix_Music* music = Mix_LoadMUSType_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), MUS_OGG, 1);
    if (music != nullptr) Mix_PlayMusic(music, -1);
    return music;
}

Mix_Music* barePlay(const std::string& path) {
    Mix_HaltMusic();
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (music != nullptr) Mix_PlayMusic(music, -1);
    return music;
}

// In a child process, before this one starts SDL: the mixer's output over
// one second of the tune repeating, as a multiple of real time.
double mixSpeed(const std::string& path, bool bare) {
    char out[] = "/tmp/bench-bgm-mix-XXXXXX";
    int fd = mkstemp(out);
    int pipeFds[2];
    if (fd < 0 || pipe(pipeFds) != 0) return 0;
    close(fd);
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out, 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        bgmInitialize(true);
        if (bare) {
            barePlay(path);
        } else {
            bgmPlay(path.c_str(), true);
            plat::waitForMusicStart();
        }
        struct stat st;
        stat(out, &st);
        const off_t start = st.st_size;
        SDL_Delay(1000);
        stat(out, &st);
        double speed = plat::musicPlaying() ? double(st.st_size - start) / (44100.0 * 4) : -1;
        if (write(pipeFds[1], &speed, sizeof speed) != sizeof speed) _exit(1);
        _exit(0);  // no clean-up: the mixer may be deep in the tune
    }
    close(pipeFds[1]);
    double speed = 0;
    if (read(pipeFds[0], &speed, sizeof speed) != sizeof speed) speed = 0;
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    unlink(out);
    return speed;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (argc > 1 && chdir(argv[1]) != 0) {
        fprintf(stderr, "cannot enter %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> tunes;
    for (int i = 1; i <= 5; ++i) tunes.push_back("snd/c70_" + std::to_string(i) + ".ogg");
    const size_t gameTunes = tunes.size();
    for (int i = 2; i < argc; ++i) tunes.push_back(argv[i]);
    std::vector<double> speed, bareSpeed;
    for (size_t t = gameTunes; t < tunes.size(); ++t) {
        speed.push_back(mixSpeed(tunes[t], false));
        bareSpeed.push_back(mixSpeed(tunes[t], true));
    }
    bgmInitialize(true);
    if (bgmPlayer == nullptr) {
        fprintf(stderr, "no music player\n");
        return 1;
    }
    const int kRuns = 21;
    printf("%-24s %12s %12s %12s %12s\n", "tune (ms, median)", "bgmPlay", "until sound", "old play", "bare load");
    for (size_t t = 0; t < tunes.size(); ++t) {
        const std::string& path = tunes[t];
        std::vector<double> call, sound, old, bare;
        double resident = 0;
        for (int run = 0; run < (t < gameTunes ? kRuns : 3); ++run) {
            auto t0 = std::chrono::steady_clock::now();
            bgmPlay(path.c_str(), true);
            call.push_back(msSince(t0));
            plat::waitForMusicStart();
            sound.push_back(msSince(t0));
            if (!plat::musicPlaying()) fprintf(stderr, "%s did not play\n", path.c_str());
            resident = std::max(resident, residentMiB());
            bgmStop();

            std::string bytes;
            t0 = std::chrono::steady_clock::now();
            Mix_Music* music = oldPlay(path, bytes);
            old.push_back(msSince(t0));
            Mix_HaltMusic();
            if (music != nullptr) Mix_FreeMusic(music);

            t0 = std::chrono::steady_clock::now();
            music = barePlay(path);
            bare.push_back(msSince(t0));
            Mix_HaltMusic();
            if (music != nullptr) Mix_FreeMusic(music);
        }
        printf("%-24s %12.3f %12.3f %12.3f %12.3f", path.c_str(), median(call), median(sound), median(old), median(bare));
        if (t >= gameTunes) {
            printf("   %.1f MiB resident after the play", resident);
            if (speed[t - gameTunes] >= 0 && bareSpeed[t - gameTunes] >= 0)
                printf("; mixed repeating at %.1fx real time (bare load %.1fx)", speed[t - gameTunes],
                       bareSpeed[t - gameTunes]);
            else
                printf("; not played");
        }
        printf("\n");
    }
    printf("bgmPlay: the call; until sound: the call to the music started, on the player's thread;\n"
           "old play: read whole, checked, opened from memory and played on the calling thread;\n"
           "bare load: Mix_LoadMUS of the file and Mix_PlayMusic, on the calling thread.\n");
    bgmDispose();
    return 0;
}

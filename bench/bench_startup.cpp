// Start-up and memory: time from the start of the program to its first
// presented frame, to the end of the start-up, and the peak resident memory
// after a minute of frames (opening, title, demo) drawn headless.
// Run from the run folder (it reads pixel/, snd/ and rep/).
#include "engine/VNMain.h"
#include "platform/vcl.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    auto t0 = std::chrono::steady_clock::now();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (argc > 1 && chdir(argv[1]) != 0) {
        fprintf(stderr, "cannot enter %s\n", argv[1]);
        return 1;
    }
    auto ms = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(); };
    double started, firstFrame;
    {
        TForm form(nullptr, "Mirokane", 640, 480);
        VNMain game(false, form.Handle(), HInstance(), true, 640, 480, 60, true);
        started = ms();
        game.Frame(true);
        firstFrame = ms();
        for (int i = 0; i < 3600; ++i) game.Frame(true);
    }
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("start-up done        %8.1f ms\n", started);
    printf("first frame shown    %8.1f ms\n", firstFrame);
    printf("peak resident memory %8.1f MiB (after 3600 drawn frames)\n", usage.ru_maxrss / 1024.0);
    return 0;
}

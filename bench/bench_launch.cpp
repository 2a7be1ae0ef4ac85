// Start-up and memory, the game against a bare SDL2 program: each is started
// as a child process, in pairs; the time from the fork before its exec to
// its first presented frame (and the processor time it spent until then),
// and its peak resident memory after two seconds of frames. The bare program opens the same 640 by 480 window with the
// OpenGL renderer, the same mixer output, and loads and draws one of the
// game's textures.
//
//   bench_launch [run folder] [pairs]
//
// A real window when DISPLAY is set, SDL's offscreen driver otherwise; sound
// through SDL's dummy driver. Under Xvfb with a window manager:
//   xvfb-run -a -s '-screen 0 1024x768x24' sh -c 'openbox & sleep 1; build/bench_launch'
#include "bench/bench_child.h"

#include <map>

namespace {

const int kFrames = 120;

void firstFrameShown() {
    printf("first %.3f\nfirst_cpu %.3f\n", bench::monotonicMs(), 1000 * bench::processorSeconds());
    fflush(stdout);
}

int game() {
    bench::runGame(kFrames, [](int frame) {
        if (frame == 1) firstFrameShown();
    });
    return 0;
}

int bare() {
    bench::BareProgram bare;
    if (!bare.open()) return 1;
    SDL_Texture* texture = bare.loadTexture(TEX_CHR);
    if (!texture) return 1;
    for (int i = 0; i < kFrames; ++i) {
        SDL_SetRenderDrawColor(bare.renderer, 0, 0, 0, 255);
        SDL_RenderClear(bare.renderer);
        SDL_RenderCopy(bare.renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(bare.renderer);
        if (i == 0) firstFrameShown();
        bare.endFrame(i);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::defaultDrivers();
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "game") return game();
    if (mode == "bare") return bare();

    std::string run = bench::runFolder(argc, argv);
    int pairs = argc > 2 ? atoi(argv[2]) : 15;
    printf("exec to first presented frame and peak resident memory, game against a bare SDL2 program\n");
    printf("(%s; %d frames each)\n", getenv("DISPLAY") ? "real window" : "offscreen", kFrames);
    std::map<std::string, std::vector<double>> v;
    for (int p = 0; p < pairs; ++p) {
        bench::ChildResult g, b;
        if (p % 2 == 0) {
            g = bench::runChild(run, {"game"});
            b = bench::runChild(run, {"bare"});
        } else {
            b = bench::runChild(run, {"bare"});
            g = bench::runChild(run, {"game"});
        }
        if (!g.ok || !b.ok) return 1;
        double gs = bench::field(g.out, "first") - g.startMs, bs = bench::field(b.out, "first") - b.startMs;
        v["game start"].push_back(gs);
        v["bare start"].push_back(bs);
        v["start ratio"].push_back(gs / bs);
        double gc = bench::field(g.out, "first_cpu"), bc = bench::field(b.out, "first_cpu");
        v["game cpu"].push_back(gc);
        v["bare cpu"].push_back(bc);
        v["cpu ratio"].push_back(gc / bc);
        v["game memory"].push_back(g.maxRssMiB);
        v["bare memory"].push_back(b.maxRssMiB);
        v["memory ratio"].push_back(g.maxRssMiB / b.maxRssMiB);
        printf("  pair %2d:  first frame %6.1f / %6.1f ms = %.2fx (processor %6.1f / %6.1f ms = %.2fx)"
               "   peak resident %6.1f / %6.1f MiB = %.2fx\n",
               p + 1, gs, bs, gs / bs, gc, bc, gc / bc, g.maxRssMiB, b.maxRssMiB, g.maxRssMiB / b.maxRssMiB);
        fflush(stdout);
    }
    printf("medians of %d pairs:\n", pairs);
    printf("  first presented frame  game %6.1f ms   bare %6.1f ms   ratio %.2fx (goal: at most 1.15x)\n",
           bench::median(v["game start"]), bench::median(v["bare start"]), bench::median(v["start ratio"]));
    // Less disturbed by a loaded machine than the wall time: the processor time spent until then.
    printf("  processor time to it   game %6.1f ms   bare %6.1f ms   ratio %.2fx\n", bench::median(v["game cpu"]),
           bench::median(v["bare cpu"]), bench::median(v["cpu ratio"]));
    // On a loaded machine the least disturbed runs say the most about the programs themselves.
    auto fastest = [&](const char* k) { return *std::min_element(v[k].begin(), v[k].end()); };
    printf("  fastest of each side   game %6.1f ms   bare %6.1f ms   ratio %.2fx\n", fastest("game start"),
           fastest("bare start"), fastest("game start") / fastest("bare start"));
    printf("  peak resident memory   game %6.1f MiB  bare %6.1f MiB  ratio %.2fx (goal: at most 1.05x)\n",
           bench::median(v["game memory"]), bench::median(v["bare memory"]), bench::median(v["memory ratio"]));
    return 0;
}

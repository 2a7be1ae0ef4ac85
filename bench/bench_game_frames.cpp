// Game frames simulated per second over the demo replay, headless: update,
// sweep and post-update only, then the same with drawing into the offscreen
// renderer. Run from the run folder (it reads pixel/ and rep/demo.rep).
#include "engine/OruBehave.h"
#include "engine/OruEngine.h"
#include "engine/VNMain.h"
#include "game/GameDefs.h"
#include "game/VNWork.h"
#include "platform/vcl.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

double run(VNMain& game, bool drawn, int frames) {
    // The demo as the title starts it: the title ends with this frame, and
    // the next frame, with ring word 0, is the demo's first.
    OruEngine::oemNextScene = SCENE_TITLE;
    while (OruEngine::oemSceneId != SCENE_TITLE) game.Frame(false);
    OruEngine::oemNextScene = SCENE_GAME;
    game.Frame(false);
    VNWork::Instance()->StartGame(true);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) game.Frame(drawn);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int objects = 0;
    for (int layer = 0; layer < OB_LAYER_COUNT; ++layer)
        for (OruBehave* o = OruBehave::Head(layer); o; o = o->Next()) ++objects;
    printf("  scene %d, depth %d m, %d lives, %d objects alive at the end\n", OruEngine::oemSceneId,
           VNWork::Instance()->depth, VNWork::Instance()->lives, objects);
    OruEngine::oemNextScene = SCENE_TITLE;
    game.Frame(false);
    return frames / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (argc > 1 && chdir(argv[1]) != 0) {
        fprintf(stderr, "cannot enter %s\n", argv[1]);
        return 1;
    }
    const int frames = 3600;
    TForm form(nullptr, "Mirokane", 640, 480);
    VNMain game(false, form.Handle(), nullptr, true, 640, 480, 60, false);
    game.Frame(false);
    double update = run(game, false, frames);
    double draw = run(game, true, frames);
    printf("demo replay, %d frames: %.0f frames/s without drawing, %.0f frames/s with drawing (60 needed)\n", frames,
           update, draw);
    return 0;
}

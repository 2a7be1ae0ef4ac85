// The demo replay: a pilot plays a game with the real game code, frame by
// frame as the title's demo would run it, deciding each input word from what
// it sees; the words it chose are the replay. About a minute of hooking,
// swinging, pushing and shooting; after the last word the demo runs on with
// no input until button 1 ends it.
#include "tools/assetgen/Demo.h"

#include "actors/VNPlayer.h"
#include "actors/VNZakoCannon.h"
#include "devices/OruInput.h"
#include "game/EngineGame.h"
#include "game/GameDefs.h"
#include "game/VNWork.h"
#include "tools/assetgen/GameState.h"
#include "tools/assetgen/Pilot.h"
#include "tools/assetgen/SoundLog.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int kFrames = 3600;
// The golden game: piloted for this long, then left to fall to its game over.
const int kGoldenLetGo = 3600;
const int kGoldenFrames = 8000;

// What a piloted game did, counted as it ran.
struct Tally {
    int hooks = 0, shots = 0, hits = 0, falls = 0, lost = 0, items = 0, waves = 0, cannons = 0, swings = 0;
    bool ended = false;
    uint32_t score = 0;
};

// Plays one game as the title's demo runs it (seed 920, ring position 0, the
// scene made before the first word is read), the pilot choosing each word,
// for at most `frames` frames or to its game over. From frame `letGoAt` on
// the pilot lets go of everything, so that the heroine falls until her
// lives run out. `each` (frame) is called after every frame's steps.
template <class Each>
std::vector<uint32_t> pilotGame(int frames, int letGoAt, Tally& t, Each each) {
    std::vector<uint32_t> words;
    // The game record reads and writes the high-score file where it runs: keep that out of the build.
    char cwd[4096], tmpl[] = "/tmp/assetgen-demo-XXXXXX";
    if (!getcwd(cwd, sizeof cwd) || !mkdtemp(tmpl) || chdir(tmpl) != 0) return words;
    VNWork* work = new VNWork();
    gOruInput = new OruInput(nullptr);
    work->StartGame(false);
    gOruInput->oimRecord = false;
    work->demo = true;  // the scene reads the ring words, as in the real demo
    EngineGame* scene = new EngineGame();
    Pilot pilot;
    int lastWire = WIRE_IDLE, lastState = PLAYER_FREE, lastEX = work->countEX, lastNext = work->nextEX;
    bool cannonSeen = false;
    for (int frame = 0; frame < frames && work->playing; ++frame) {
        uint32_t word = frame < letGoAt ? pilot.decide() : 0;
        gOruInput->oimRing[gOruInput->oimRingPos] = word;
        words.push_back(word);
        int gens = work->genCount, lives = work->lives;
        gOruInput->oiUpdate();
        scene->Update();
        scene->Collide();
        scene->PostUpdate();
        if (work->genCount > gens) ++t.waves;
        if (work->lives < lives) ++t.lost;
        if (work->countEX != lastEX) t.items += work->countEX > lastEX ? work->countEX - lastEX
                                                                         : lastNext - lastEX + work->countEX;
        lastEX = work->countEX;
        lastNext = work->nextEX;
        bool cannon = false;
        for (OruBehave* o = OruBehave::Head(LAYER_ENEMY); o && !cannon; o = o->Next())
            cannon = dynamic_cast<VNZakoCannon*>(o) != nullptr;
        if (cannon && !cannonSeen) ++t.cannons;
        cannonSeen = cannon;
        if (VNPlayer* p = dynamic_cast<VNPlayer*>(OruBehave::Head(LAYER_PLAYER))) {
            if (p->grip->wire == WIRE_HOOKED && lastWire != WIRE_HOOKED) ++t.hooks;
            lastWire = p->grip->wire;
            if (p->fireTime > 0 && p->shotWait == 4) ++t.shots;
            if (p->state == PLAYER_HIT && lastState != PLAYER_HIT) ++t.hits;
            if (p->state == PLAYER_FALL && lastState != PLAYER_FALL) ++t.falls;
            if (p->state == PLAYER_HANG && std::fabs(p->vel.x) > 3.0f) ++t.swings;
            lastState = p->state;
        }
        each(frame);
    }
    t.ended = !work->playing;
    t.score = work->score;
    delete scene;
    delete gOruInput;
    gOruInput = nullptr;
    delete work;
    unlink("score.dat");
    bool back = chdir(cwd) == 0;
    rmdir(tmpl);
    if (!back) words.clear();
    return words;
}

bool writeWords(const std::string& path, const std::vector<uint32_t>& words) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    for (uint32_t w : words) {
        unsigned char b[4] = {(unsigned char)w, (unsigned char)(w >> 8), (unsigned char)(w >> 16),
                              (unsigned char)(w >> 24)};
        fwrite(b, 1, 4, f);
    }
    return fclose(f) == 0;
}

}  // namespace

bool writeDemo(const std::string& out) {
    Tally t;
    std::vector<uint32_t> words = pilotGame(kFrames, kFrames, t, [](int) {});
    printf("assetgen: demo of %zu frames, %d hooks, %d shots, score %u%s\n", words.size(), t.hooks, t.shots, t.score,
           t.ended ? ", game over" : "");
    return !words.empty() && writeWords(out + "/rep/demo.rep", words);
}

bool writeGolden(const std::string& folder) {
    Tally t;
    std::string states, last;
    GameSoundLog sounds;
    sounds.install();
    std::vector<uint32_t> words = pilotGame(kGoldenFrames, kGoldenLetGo, t, [&](int frame) {
        last = gameStateLine(frame) + sounds.field() + "\n";
        if (frame % 60 == 0) states += last, last.clear(), sounds.clear();
    });
    sounds.uninstall();
    states += last;  // the last frame's, unless it was just written
    printf("golden: %zu frames%s, score %u; %d hooks, %d frames of swinging, %d shots, %d hits, %d falls, "
           "%d lives lost, %d items, %d waves, %d cannons\n",
           words.size(), t.ended ? " to game over" : " (no game over)", t.score, t.hooks, t.swings, t.shots, t.hits,
           t.falls, t.lost, t.items, t.waves, t.cannons);
    if (!t.ended || !t.hooks || !t.swings || !t.shots || !t.hits || !t.items || !t.waves || !t.cannons) {
        fprintf(stderr, "golden: the game does not do everything it should; nothing written\n");
        return false;
    }
    FILE* f = fopen((folder + "/golden.txt").c_str(), "w");
    if (!f) return false;
    bool ok = fputs(states.c_str(), f) >= 0;
    ok = fclose(f) == 0 && ok;
    return ok && writeWords(folder + "/golden.rep", words);
}

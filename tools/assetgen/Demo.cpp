// The demo replay: a pilot plays a game with the real game code, frame by
// frame as the title's demo would run it, deciding each input word from what
// it sees; the words it chose are the replay. About a minute of hooking,
// swinging, pushing and shooting; after the last word the demo runs on with
// no input until button 1 ends it.
#include "tools/assetgen/Demo.h"

#include "actors/VNAnchor.h"
#include "actors/VNHanged.h"
#include "actors/VNPin.h"
#include "actors/VNPlayer.h"
#include "actors/VNZakoCannon.h"
#include "devices/OruInput.h"
#include "engine/ONDamage.h"
#include "game/EngineGame.h"
#include "game/GameDefs.h"
#include "game/VNWork.h"
#include "tools/assetgen/GameState.h"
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

// The direction bits whose firing angle points nearest to (dx, dy), and the miss in radians.
uint32_t aimBits(float dx, float dy, float& miss) {
    static const uint32_t dirs[8] = {OI_DOWN, OI_DOWN | OI_LEFT, OI_LEFT, OI_UP | OI_LEFT,
                                     OI_UP,   OI_UP | OI_RIGHT, OI_RIGHT, OI_DOWN | OI_RIGHT};
    float want = std::atan2(-dx, dy);
    uint32_t best = 0;
    miss = 10.0f;
    for (uint32_t d : dirs) {
        float a = VNPlayer::dirAngle[(d >> 8) & 15];
        float e = std::fabs(std::remainder(want - a, 6.2831855f));
        if (e < miss) {
            miss = e;
            best = d;
        }
    }
    return best;
}

class Pilot {
public:
    uint32_t decide() {
        VNPlayer* p = player();
        if (!p) return 0;
        uint32_t word = 0;
        if (p->state == PLAYER_HANG) {
            ++hung;
            word = OI_BUTTON1;
            // Swing and shoot: push one way, then the other, sometimes up.
            int phase = (hung / 24) % 5;
            if (phase == 1) word |= OI_LEFT;
            if (phase == 3) word |= OI_RIGHT;
            if (phase == 4 && hung % 48 < 12) word |= OI_UP;
            // After the first swing an enemy in range takes over: the pushes go
            // away from it, which fires the gun at it.
            const OCVector* e = nearestEnemy(p->pos, 400.0f);
            if (e && hung >= 24) {
                float miss;
                word = (word & OI_BUTTON1) | aimBits(p->pos.x - e->x, p->pos.y - e->y, miss);
            }
            if (hung > holdFor || p->pos.y > 400.0f) word &= ~OI_BUTTON1;
            return word;
        }
        hung = 0;
        if (p->grip->wire == WIRE_FLY || p->grip->wire == WIRE_HOOKED) return OI_BUTTON1;
        if (p->grip->wire == WIRE_RETRACT) return steer(p);
        // Free with the wire home: fire at a pin that lies along one of the eight directions.
        VNPin* target = nullptr;
        uint32_t bits = 0;
        float bestMiss = 0.12f;
        for (OruBehave* o = OruBehave::Head(LAYER_PIN); o; o = o->Next()) {
            VNPin* pin = static_cast<VNPin*>(o);
            float dx = pin->pos.x - p->pos.x, dy = pin->pos.y - p->pos.y;
            float distance = std::sqrt(dx * dx + dy * dy);
            if (distance > 130.0f || distance < 40.0f) continue;
            float miss;
            uint32_t b = aimBits(dx, dy, miss);
            if (miss * distance < bestMiss * 100.0f) {
                bestMiss = miss * distance / 100.0f;
                target = pin;
                bits = b;
            }
        }
        if (target && !lastFired) {
            lastFired = true;
            holdFor = 100 + (fired++ % 4) * 30;
            return OI_BUTTON1 | bits;
        }
        lastFired = false;
        return steer(p);
    }

private:
    static VNPlayer* player() { return dynamic_cast<VNPlayer*>(OruBehave::Head(LAYER_PLAYER)); }

    // The nearest enemy that can be hit, within `range`.
    static const OCVector* nearestEnemy(const OCVector& from, float range) {
        const OCVector* best = nullptr;
        float bestD = range * range;
        for (int layer : {LAYER_BOSS_BIT, LAYER_ENEMY})
            for (OruBehave* o = OruBehave::Head(layer); o; o = o->Next()) {
                auto* d = dynamic_cast<ONDamaged*>(o);
                auto* h = dynamic_cast<VNHanged*>(o);
                if (!d || !h || !d->active) continue;
                OCVector v = *h->GetPosition() - from;
                if (ocDot(v, v) < bestD) {
                    bestD = ocDot(v, v);
                    best = h->GetPosition();
                }
            }
        return best;
    }

    // Toward the nearest pin below, away from the walls.
    uint32_t steer(VNPlayer* p) {
        float goal = 320.0f, best = 1e9f;
        for (OruBehave* o = OruBehave::Head(LAYER_PIN); o; o = o->Next()) {
            VNPin* pin = static_cast<VNPin*>(o);
            float dy = pin->pos.y - p->pos.y;
            if (dy < 40.0f) continue;
            float d = dy + std::fabs(pin->pos.x - p->pos.x);
            if (d < best) {
                best = d;
                goal = pin->pos.x;
            }
        }
        float ahead = p->pos.x + p->vel.x * 12.0f;
        if (ahead < goal - 24.0f) return OI_RIGHT;
        if (ahead > goal + 24.0f) return OI_LEFT;
        return 0;
    }

    int hung = 0;
    int holdFor = 120;
    int fired = 0;
    bool lastFired = false;
};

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

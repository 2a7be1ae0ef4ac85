// Which event plays which effect: every event that makes a sound, each set up
// on its own and watched for a few frames. It must play exactly its own
// effect, once, in the frame in which the event itself happens.
#include "actors/VNBossMan.h"
#include "actors/VNEXItem.h"
#include "actors/VNPShot.h"
#include "actors/VNPin.h"
#include "actors/VNPlayer.h"
#include "actors/VNZakoAhiru.h"
#include "actors/VNZakoCannon.h"
#include "devices/OruWave.h"
#include "game/EngineGame.h"
#include "game/EngineTitle.h"
#include "game/GameDefs.h"
#include "support/Program.h"
#include "support/World.h"

#include <sys/stat.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using Played = std::vector<std::pair<int, int>>;  // (frame, effect id)

// Looks actors up in their layers at the moment of the call. Every row deletes and rebuilds the
// actors, so a pointer kept from an earlier row would dangle.
class SoundCallsTest : public SoundWorldTest {
protected:
    VNPlayer* player() { return first<VNPlayer>(LAYER_PLAYER); }
    // Walks the layer's list from its head and casts without a check, so it holds only while
    // LAYER_BOSS_BIT contains nothing but VNBossBit objects.
    std::vector<VNBossBit*> bits() {
        std::vector<VNBossBit*> v;
        for (OruBehave* o = OruBehave::Head(LAYER_BOSS_BIT); o; o = o->Next()) v.push_back(static_cast<VNBossBit*>(o));
        return v;
    }
};

TEST_F(SoundCallsTest, EachActorEventPlaysItsOwnEffectOnceInItsFrame) {
    const OCVector still(0, 0, 0);
    // One event: setUp brings the world to just before it, word is the input that triggers it, and
    // happened reads the game's state, not the sound, so the two can be compared.
    struct Row {
        const char* event;
        std::function<void()> setUp;  // may run frames of its own; what they play does not count
        uint32_t word;                // held through the watched frames
        std::function<bool()> happened;
        int frames;
        int id;
    };
    // The lambdas below capture these by reference: setUp stores the value before the event and
    // happened compares against it, so both must outlive rows.
    int lives = 0;
    size_t bitCount = 0;
    const Row rows[] = {
        {"a kick off the left wall", [&] { heroineAt(0.1f, 200); }, OI_LEFT,
         [&] { return player()->kickTime > 0; }, 4, SE_KICK},
        {"a kick off the right wall", [&] { heroineAt(639.9f, 200); }, OI_RIGHT,
         [&] { return player()->kickTime > 0; }, 4, SE_KICK},
        {"the wire fired", [&] { heroineAt(320, 200); }, OI_BUTTON1,
         [&] { return count(LAYER_ANCHOR) == 1; }, 4, SE_SHOOT},
        {"the anchor hooks a pin",
         [&] {
             // The wire is fired during the set-up, so its SE_SHOOT is cleared before the watch
             // and only SE_FIX counts.
             heroineAt(320, 200);
             OCVector at(200, 200, 0);
             new VNPin(&at);
             frame(OI_BUTTON1);  // fired: it hooks a few frames later
         },
         OI_BUTTON1, [&] { return player()->grip->wire == WIRE_HOOKED; }, 8, SE_FIX},
        {"a bounce on the companion",
         [&] {
             // The companion stands 10 to the right and 40 below her, since y grows downwards, so
             // she drops onto it within the watched frames.
             heroineAt(320, 200);
             work.hakaseReady = true;
             work.hakasePos = OCVector(330, 240, 0);
         },
         0, [&] { return work.hakaseStomped; }, 4, SE_BOUND},
        {"the gun fires on the wire",
         [&] {
             // Firing and hooking are over before the watch. The state check tells a set-up that
             // left her unhooked from a gun that stays silent.
             VNPlayer* p = heroineAt(320, 200);
             OCVector at(280, 200, 0);
             new VNPin(&at);
             for (int i = 0; i < 3; ++i) frame(OI_BUTTON1);
             EXPECT_EQ(p->state, PLAYER_HANG);
         },
         OI_BUTTON1 | OI_RIGHT, [&] { return count(LAYER_SHOT) == 1; }, 4, SE_SHOT},
        {"struck by an enemy shot",
         [&] {
             heroineAt(320, 200)->hit = true;
             lives = work.lives;
         },
         0, [&] { return work.lives < lives; }, 10, SE_DAMAGE},
        {"a fall below the bottom line",
         [&] {
             heroineAt(320, 440);
             lives = work.lives;
         },
         0, [&] { return work.lives < lives; }, 4, SE_DAMAGE},
        {"the final splash",
         [&] {
             VNPlayer* p = heroineAt(320, 430);
             work.lives = 0;
             p->state = PLAYER_GAMEOVER;
             p->vel = OCVector(0, 1, 0);
         },
         0, [&] { return count(LAYER_FRONT) == 1; }, 6, SE_DEAD},
        {"a player shot strikes",
         [&] {
             // The shot starts 36 above the walker and moves 16 down a frame at angle 0, so it
             // covers the distance in under three moves, inside the four watched frames.
             new VNZakoAhiru(OCVector(300, 416, 0));  // three hit points: it lives on
             new VNPShot(OCVector(300, 380, 0), 0.0f);
         },
         0, [&] { return count(LAYER_EFFECT) == 1; }, 4, SE_HIT},
        {"a walker dies",
         [&] {
             // With one hit point left, the flag alone kills it. No shot is created, so no SE_HIT
             // from a strike joins the expected SE_BOMB.
             auto* z = new VNZakoAhiru(OCVector(300, 416, 0));
             z->hp = 1;
             z->hit = true;
         },
         0, [&] { return count(LAYER_ENEMY) == 0; }, 3, SE_BOMB},
        {"a jumping walker dies",
         [&] {
             auto* z = new VNZakoAhiru2(OCVector(300, 416, 0));
             z->hp = 1;
             z->hit = true;
         },
         0, [&] { return count(LAYER_ENEMY) == 0; }, 3, SE_BOMB},
        {"a hoverer dies",
         [&] {
             auto* z = new VNZakoSaru(300);
             z->hp = 1;
             z->hit = true;
         },
         0, [&] { return count(LAYER_ENEMY) == 0; }, 3, SE_BOMB},
        {"a cannon is destroyed",
         [&] {
             // A destroyed cannon stays in the enemy layer as a wreck, so its state is tested
             // where the other enemies' rows wait for an empty layer.
             OCVector at(300, 300, 0);
             auto* k = new VNZakoCannon(&at);
             k->hp = 1;
             k->hit = true;
         },
         0, [&] { return first<VNZakoCannon>(LAYER_ENEMY)->state == CANNON_WRECK; }, 3, SE_BOMB},
        {"a boss bit is shot down",
         [&] {
             // The boss brings its bits along, so they are counted after it is built and before
             // the hit; one fewer then marks the event.
             new VNBossMan();
             bitCount = bits().size();
             bits()[1]->hp = 1;
             bits()[1]->hit = true;
         },
         0, [&] { return bits().size() < bitCount; }, 3, SE_BOMB},
        {"the boss dies, and its bits with it",
         [&] {
             // The hit points are set on the boss's grip but the hit flag on the boss itself. Its
             // bits go too, yet the exact comparison below allows no SE_BOMB for them.
             auto* b = new VNBossMan();
             b->grip->hp = 1;
             b->hit = true;
         },
         0, [&] { return count(LAYER_ENEMY) == 0; }, 3, SE_BOMB2},
        {"an item is collected",
         [&] {
             OCVector at(320, 300, 0);
             new VNEXItem(&at, &still);
             work.playerPos = at;
         },
         0, [&] { return work.countEX == 1; }, 10, SE_ITEM},
        {"an extend at twenty lives, the item sound cooling down",
         [&] {
             // One item short of nextEX, so collecting this one reaches the extend and sets
             // countEX back to 0. The running itemWait must not silence SE_1UP.
             OCVector at(320, 300, 0);
             new VNEXItem(&at, &still);
             work.playerPos = at;
             work.lives = 20;
             work.countEX = work.nextEX - 1;
             work.itemWait = 3;
         },
         0, [&] { return work.countEX == 0; }, 10, SE_1UP},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.event);
        // Leftover actors would upset the layer counts in happened, so they go before the new game
        // starts.
        OruBehave::DeleteAll();
        work.StartGame(false);
        gOruInput->oimButton = gOruInput->oimButtonOld = 0;  // nothing held from the last row
        tick = 0;
        r.setUp();
        spy.played.clear();
        int at = 0;
        // The loop runs on the fixture's tick, the frame number the spy's entries are compared by.
        // It starts at 1 because 0 in `at` means not yet happened.
        for (tick = 1; tick <= r.frames; ++tick) {
            frame(r.word);
            // Only the first frame counts; many conditions stay true afterwards.
            if (!at && r.happened()) at = tick;
        }
        EXPECT_NE(at, 0) << "the event did not happen";
        // Comparing the whole list catches a second play, a foreign effect and a wrong frame
        // alike: a kick in frame 1 must give exactly {1, SE_KICK}.
        EXPECT_EQ(spy.played, (Played{{at, r.id}}));
    }
}

// Null while another scene is current. The title row tests for that, as its scene may still be
// changing; the game rows use the result unchecked, after their set-up has reached the game.
EngineGame* game() { return dynamic_cast<EngineGame*>(OruEngine::oemScene); }
EngineTitle* title() { return dynamic_cast<EngineTitle*>(OruEngine::oemScene); }

// Runs a live game to the first frame of its game-over sequence.
void toGameOver(Program& p) {
    p.startGame(false);
    for (int i = 0; i < 10; ++i) p.frame();
    VNWork::Instance()->playing = false;
    p.frame();
    p.frame();
    // A failed ASSERT returns from this helper only; the calling row carries on.
    ASSERT_EQ(game()->phase, PHASE_GAMEOVER);
    // By now she would have fallen out of the shaft.
    delete OruBehave::Head(LAYER_PLAYER);
}

TEST(SoundCalls, EachSceneEventPlaysItsOwnEffectOnceInItsFrame) {
    struct Row {
        const char* event;
        std::function<void(Program&)> setUp;  // what it plays does not count
        uint32_t keys;                        // held through the watched frames
        std::function<bool()> happened;
        int frames;
        int id;
    };
    // Rows that leave a scene watch oemNextScene, because the effect belongs to the frame that
    // requests the change, not the one in which the new scene appears.
    const Row rows[] = {
        {"a press skips the opening", [](Program&) {}, KEY_BUTTON1,
         [] { return OruEngine::oemNextScene == SCENE_TITLE; }, 3, SE_PI},
        {"a press on the title starts a game",
         [](Program& p) {
             // The first press skips the opening. The button is then released, so that holding it
             // in the watched frames counts as a new press.
             p.hold(KEY_BUTTON1);
             p.frame();
             p.hold(0);
             p.frame();
             p.frame();
         },
         KEY_BUTTON1, [] { return title() && title()->state == TITLE_START; }, 4, SE_START},
        {"a live press ends the demo", [](Program& p) { p.startGame(true); }, KEY_BUTTON1,
         [] { return OruEngine::oemNextScene == SCENE_TITLE; }, 3, SE_PI},
        {"a letter of the game over", [](Program& p) { toGameOver(p); }, 0,
         [] { return game()->lettersShown == 1; }, 12, SE_GOVER},
        {"a press after the game over's table",
         [](Program& p) {
             // The letters sound on the way to the table; running to GAMEOVER_WAIT first leaves
             // them out of the watch.
             toGameOver(p);
             while (game()->step != GAMEOVER_WAIT) p.frame();
         },
         KEY_BUTTON1, [] { return OruEngine::oemNextScene == SCENE_OPENING; }, 3, SE_PI},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.event);
        // Each row gets a whole program of its own, destroyed before the next is built, so no
        // scene or held key carries over.
        Program p;
        r.setUp(p);
        p.effects.played.clear();
        p.hold(r.keys);
        int at = 0;
        for (int i = 0; i < r.frames; ++i) {
            p.frame();
            // frameNo is not reset after the set-up, so `at` takes it instead of i to match the
            // numbers recorded with the effects.
            if (!at && r.happened()) at = p.frameNo;
        }
        EXPECT_NE(at, 0) << "the event did not happen";
        EXPECT_EQ(p.effects.played, (Played{{at, r.id}}));
    }
}

}  // namespace

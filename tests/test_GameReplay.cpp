// Whole-program runs: a live game recorded through the real frame step is
// saved, played back as the demo, and must reproduce every frame.
#include "actors/VNAnchor.h"
#include "actors/VNBossMan.h"
#include "actors/VNEShot.h"
#include "actors/VNEXItem.h"
#include "actors/VNPShot.h"
#include "actors/VNPlayer.h"
#include "actors/VNZakoAhiru.h"
#include "actors/VNZakoCannon.h"
#include "actors/VNZakoGen.h"
#include "devices/OruInput.h"
#include "devices/OruX.h"
#include "engine/OruEngine.h"
#include "engine/VNMain.h"
#include "game/GameDefs.h"
#include "game/GameRandom.h"
#include "game/VNWork.h"
#include "platform/hooks.h"
#include "platform/vcl.h"
#include "support/FakeInput.h"
#include "support/Png.h"
#include "support/TestUtil.h"

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

struct Digest {
    uint64_t h = 1469598103934665603ull;
    template <class T>
    void add(const T& v) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
        for (size_t i = 0; i < sizeof v; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    // Chosen over the template for a vector, so only x, y and z enter the hash, whatever else the
    // type holds.
    void add(const OCVector& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
};

// Positions, velocities, counters, the random state and the score of one frame.
uint64_t digest() {
    // Called after each frame of both runs. Add values here, never pointers: an address may differ
    // between the runs although the game is the same.
    Digest d;
    VNWork* w = VNWork::Instance();
    d.add(GameRandom::state);
    d.add(w->score);
    d.add(w->depth);
    d.add(w->lives);
    d.add(w->scrollAcc);
    d.add(w->playerPos);
    d.add(w->hakasePos);
    for (int layer = 0; layer < OB_LAYER_COUNT; ++layer) {
        int n = 0;
        for (OruBehave* o = OruBehave::Head(layer); o; o = o->Next()) {
            ++n;
            // The casts are tried in order and the first that fits wins, so a class derived from
            // another in this chain must be tested before its base. An object that fits none still
            // counts in n.
            if (auto* p = dynamic_cast<VNPlayer*>(o)) {
                d.add(p->pos), d.add(p->vel), d.add(p->angle), d.add(p->angVel), d.add(p->state);
                d.add(p->fireTime), d.add(p->shotWait), d.add(p->invincible), d.add(p->hairAngle);
                d.add(p->grip->wire);
            } else if (auto* a = dynamic_cast<VNAnchor*>(o)) {
                d.add(a->pos), d.add(a->vel), d.add(a->angle), d.add(a->restLength);
                for (int i = 0; i < ANCHOR_LINKS; ++i) d.add(a->links[i]->point->point), d.add(a->links[i]->vel);
            } else if (auto* s = dynamic_cast<VNPShot*>(o)) {
                d.add(s->position);
            } else if (auto* e = dynamic_cast<VNEShot*>(o)) {
                d.add(e->position), d.add(e->counter);
            } else if (auto* x = dynamic_cast<VNEXItem*>(o)) {
                d.add(x->pos), d.add(x->state), d.add(x->cell);
            } else if (auto* z = dynamic_cast<VNZakoAhiru*>(o)) {
                d.add(z->pos), d.add(z->hp), d.add(z->shooter.timer);
            } else if (auto* z2 = dynamic_cast<VNZakoAhiru2*>(o)) {
                d.add(z2->pos), d.add(z2->hp), d.add(z2->vy), d.add(z2->shooter.timer);
            } else if (auto* sa = dynamic_cast<VNZakoSaru*>(o)) {
                d.add(sa->pos), d.add(sa->target), d.add(sa->hp), d.add(sa->timer);
            } else if (auto* c = dynamic_cast<VNZakoCannon*>(o)) {
                d.add(c->pos), d.add(c->angle), d.add(c->hp), d.add(c->shooter.timer);
            } else if (auto* g = dynamic_cast<VNZakoGen*>(o)) {
                d.add(g->timer), d.add(g->spawned);
            } else if (auto* b = dynamic_cast<VNBossMan*>(o)) {
                // The boss's position and hit points are read from its grip, its angle and state
                // from the boss itself.
                d.add(b->grip->pos), d.add(b->grip->hp), d.add(b->angle), d.add(b->state);
            } else if (auto* bit = dynamic_cast<VNBossBit*>(o)) {
                d.add(bit->pos), d.add(bit->hp);
            }
        }
        // The count closes each layer, even an empty one, so an object of an unlisted type that
        // appears or vanishes still changes the digest.
        d.add(n);
    }
    return d.h;
}

// Her colours as the character texture paints them.
const uint32_t kHeroineHair = 0xE8487C, kHeroineHairDark = 0xA02858;
const uint32_t kHeroineDress = 0x3A5CD0, kHeroineDressDark = 0x243C90;

std::vector<uint32_t> readWords(const std::string& name) {
    // Builds each word with its lowest byte first, whatever the machine's byte order: bytes 01 02
    // 00 00 give 513. One to three bytes left over at the end are dropped.
    std::string bytes = readFile(name);
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        for (int b = 0; b < 4; ++b) words[i] |= uint32_t(uint8_t(bytes[i * 4 + b])) << (8 * b);
    return words;
}

class GameReplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(system(("cp -r '" + std::string(RUN_DIR) + "/pixel' .").c_str()), 0);
        mkdir("rep", 0755);
        // A hidden real window (the offscreen driver): the frame step draws through the real device.
        form = new TForm(nullptr, "Mirokane", 640, 480);
        // The window must exist first, since its handle is passed in here; TearDown deletes the
        // two in the reverse order.
        main = new VNMain(false, form->Handle(), nullptr, true, 640, 480, 60, false);
        ASSERT_NE(OruX::oxmDev8, nullptr);
    }
    void TearDown() override {
        delete main;
        delete form;
    }
    void keys(uint32_t word) {
        static const struct {
            int key;
            uint32_t bit;
        } map[] = {{DIK_Z, OI_BUTTON1}, {DIK_X, OI_BUTTON2}, {DIK_UP, OI_UP},
                   {DIK_DOWN, OI_DOWN}, {DIK_LEFT, OI_LEFT}, {DIK_RIGHT, OI_RIGHT}};
        // Writes all six keys on each call, so a key whose bit is missing from the word is
        // released. Other bits of the word are ignored.
        for (auto m : map) input.keyboard.keys[m.key] = (word & m.bit) ? 0x80 : 0;
    }
    // Frames with `word` pressed every second frame until `done`.
    template <class F>
    void until(F done, uint32_t word, int limit) {
        // The condition is tested before each frame, so no frame runs once it holds. Frame 0 has
        // the keys up and frame 1 has them down, which makes each press a fresh one.
        for (int i = 0; i < limit && !done(); ++i) {
            keys(i % 2 ? word : 0);
            main->Frame(false);
        }
        ASSERT_TRUE(done());
    }
    static bool scene(int id) { return OruEngine::oemSceneId == id; }
    // The title has started a game or the demo: the next frame is game frame 0.
    static bool started() { return scene(SCENE_TITLE) && gOruInput->oimRingPos == 0 && VNWork::Instance()->playing; }
    // Saves the frame just drawn and checks that it shows the heroine where
    // she is: pixels of her hair's and her dress's colours inside the box
    // around her, and none of them anywhere else.
    void screenshot(const std::string& name, const VNPlayer* p) {
        int w = 0, h = 0;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(plat::readBackBuffer(OruX::oxmDev8, w, h, pixels));
        ASSERT_EQ(size_t(w) * h, pixels.size());
        std::string folder = std::string(RUN_DIR) + "/../screenshots";
        mkdir(folder.c_str(), 0755);
        EXPECT_TRUE(writePng(folder + "/" + name, w, h, pixels));
        auto near = [](uint32_t px, uint32_t rgb) {
            // Compares blue, green and red and leaves out the top byte. A difference of 10 still
            // passes: for a red of 0xE8 (232), 222 to 242 match.
            for (int s = 0; s < 24; s += 8)
                if (std::abs(int((px >> s) & 0xFF) - int((rgb >> s) & 0xFF)) > 10) return false;
            return true;
        };
        int hairIn = 0, hairOut = 0, dressIn = 0, dressOut = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t px = pixels[size_t(y) * w + x];
                // The limits are exclusive: with the player at x = 320, columns 257 to 383 are
                // inside.
                bool in = std::fabs(x - p->pos.x) < 64 && std::fabs(y - p->pos.y) < 64;
                bool hair = near(px, kHeroineHair) || near(px, kHeroineHairDark);
                (in ? hairIn : hairOut) += hair;
                bool dress = near(px, kHeroineDress) || near(px, kHeroineDressDark);
                (in ? dressIn : dressOut) += dress;
            }
        EXPECT_GT(hairIn, 100) << name;
        EXPECT_GT(dressIn, 100) << name;
        EXPECT_EQ(hairOut, 0) << name;
        EXPECT_EQ(dressOut, 0) << name;
    }
    TempDir dir;
    // As a member it is constructed before SetUp makes the VNMain and outlives its deletion in
    // TearDown.
    FakeDirectInput input;
    TForm* form = nullptr;
    VNMain* main = nullptr;
};

TEST_F(GameReplay, ARecordedGamePlaysBackAsTheDemoFrameByFrame) {
    std::vector<uint32_t> script = readWords(std::string(RUN_DIR) + "/rep/demo.rep");
    // Also makes sure that the resize below cuts the script and doesn't pad it with zero words.
    ASSERT_GT(script.size(), 3000u);
    script.resize(1500);  // 25 seconds keep the test quick
    until([] { return scene(SCENE_TITLE); }, OI_BUTTON1, 100);
    // Stops just before game frame 0, so script[0] becomes ring word 0. Asking for oimRecord tells
    // a live game from the demo.
    until([] { return started() && gOruInput->oimRecord; }, OI_BUTTON1, 200);
    std::vector<uint64_t> live;
    int hooks = 0, shotFrames = 0;
    bool swingShot = false, shotShot = false;
    for (size_t i = 0; i < script.size(); ++i) {
        keys(script[i]);
        VNPlayer* p = dynamic_cast<VNPlayer*>(OruBehave::Head(LAYER_PLAYER));
        bool hanging = p && p->state == PLAYER_HANG;
        // Decided from the state before the frame: one picture of a fast swing without firing, one
        // of firing with a shot in flight. Other frames aren't drawn.
        bool draw = (!swingShot && hanging && p->fireTime == 0 && std::fabs(p->vel.x) > 3.0f) ||
                    (!shotShot && hanging && p->fireTime > 0 && OruBehave::Head(LAYER_SHOT));
        main->Frame(draw);
        // The playback below never draws, so equal digests also show that drawing these frames
        // left the digested state alone.
        live.push_back(digest());
        // fireTime is read again after the frame. If a swing starts firing in this very frame, its
        // picture is saved as shot.png and the search for a swing goes on.
        if (draw && !swingShot && p->fireTime == 0) {
            screenshot("swing.png", p);
            swingShot = true;
        } else if (draw) {
            screenshot("shot.png", p);
            shotShot = true;
        }
        // Counts frames with the wire hooked, not separate throws, so the check below asks for
        // more than 300 of the 1500 frames.
        if (p && p->grip->wire == WIRE_HOOKED) ++hooks;
        if (OruBehave::Head(LAYER_SHOT)) ++shotFrames;
    }
    EXPECT_TRUE(swingShot && shotShot);
    EXPECT_GT(hooks, 300);  // the script hooks and hangs
    EXPECT_GT(shotFrames, 100);  // and shoots
    // The ring holds exactly the words fed; the game's end saves them.
    for (size_t i = 0; i < script.size(); ++i) ASSERT_EQ(gOruInput->oimRing[i], script[i]) << i;
    VNWork::Instance()->EndGame();
    std::string saved;
    DIR* d = opendir("rep");
    // Looks for the saved game by its extension, as its name isn't known here. It must run before
    // the rename, while no demo.rep has been put in this folder.
    while (dirent* e = readdir(d))
        if (strstr(e->d_name, ".rep")) saved = std::string("rep/") + e->d_name;
    closedir(d);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(readWords(saved), script);
    // Puts the recording where the title's demo is read from, so the playback uses this game.
    ASSERT_EQ(rename(saved.c_str(), "rep/demo.rep"), 0);

    // Back to the title and wait for the demo.
    OruEngine::oemNextScene = SCENE_TITLE;
    until([] { return scene(SCENE_TITLE); }, 0, 3);
    // No key is pressed, because a press would start a live game. The limit leaves room for the
    // title's 600 idle updates.
    until([] { return started() && VNWork::Instance()->demo; }, 0, 700);
    for (size_t i = 0; i < script.size(); ++i) {
        // With the keyboard idle, the player's moves can come only from the recording.
        keys(0);
        main->Frame(false);
        // Stops at the first frame that differs, which is the one to look into, as later ones
        // mostly follow from it.
        ASSERT_EQ(digest(), live[i]) << "frame " << i;
    }
}

}  // namespace

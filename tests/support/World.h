// An object world without devices for actor tests: the game-wide record, an
// input service whose word the test sets, the sprite queue with the game's
// cells, and empty layer lists, collision groups and scratch list.
#pragma once

#include "actors/VNPlayer.h"
#include "devices/OruInput.h"
#include "devices/OruSprite.h"
#include "engine/ONDamage.h"
#include "engine/OruBehave.h"
#include "engine/OruEngine.h"
#include "engine/OruScratch.h"
#include "devices/VNAssets.h"
#include "engine/VNMain.h"
#include "game/GameRandom.h"
#include "game/VNWork.h"
#include "support/EffectSpy.h"
#include "support/TestUtil.h"

#include <vector>

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        gOruInput = new OruInput(nullptr);
        InitializeOruSprite(VN_CELL_COUNT, 4096, 4096, 0, TEX_COUNT, 0.0);
        VNMain::DefineCells();
        OruBehave::ResetLists();
        ONDamager::ClearLists();
        ONDamaged::ClearLists();
        OruScratch::osInitializeScratch();
        work.StartGame(false);  // 3 lives, seed 920, recording into the ring
    }
    void TearDown() override {
        OruBehave::DeleteAll();
        OruScratch::osDisposeScratch();
        DisposeOruSprite();
        delete gOruInput;
        gOruInput = nullptr;
    }
    // One game frame's object steps with `word` as this frame's input.
    void frame(uint32_t word = 0) {
        gOruInput->oimButtonOld = gOruInput->oimButton;
        gOruInput->oimButton = word;
        OruEngine::oeUpdateAll();
        OruEngine::oeJudgeDamage();
        OruEngine::oePostUpdateAll();
    }
    // The heroine, placed.
    static VNPlayer* heroineAt(float x, float y) {
        VNPlayer* p = new VNPlayer();
        p->pos = OCVector(x, y, 0);
        return p;
    }
    static int count(int layer) {
        int n = 0;
        for (OruBehave* o = OruBehave::Head(layer); o; o = o->Next()) ++n;
        return n;
    }
    template <class T>
    static T* first(int layer) {
        for (OruBehave* o = OruBehave::Head(layer); o; o = o->Next())
            if (T* t = dynamic_cast<T*>(o)) return t;
        return nullptr;
    }
    // The sprites queued by one Draw call.
    static std::vector<OruSprite::Sprite2D> drawn(OruBehave* o) {
        gOruSprite->Clear2D();
        o->Draw();
        std::vector<OruSprite::Sprite2D> v(gOruSprite->list2d, gOruSprite->list2d + gOruSprite->count2d);
        gOruSprite->Clear2D();
        return v;
    }
    TempDir dir;
    VNWork work;
};

// The world with a spy on the sound effects.
class SoundWorldTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        spy.install(&tick);
    }
    void TearDown() override {
        spy.uninstall();
        WorldTest::TearDown();
    }
    // Effects played so far with this id.
    size_t played(int id) const { return spy.framesOf(id).size(); }
    EffectSpy spy;
    int tick = 0;
};

// An enemy shot where there are none yet: a damager of the enemy group that
// counts the hits reported on it.
struct StandInShot : ONDamager {
    StandInShot(float x, float y, float r) : ONDamager(DAMAGER_ENEMY) {
        active = true;
        pos = OCVector(x, y, 0);
        radius = r;
    }
    void BeginJudge() override {}
    void EndJudge() override {}
    void OnHit() override { ++hits; }
    int hits = 0;
};

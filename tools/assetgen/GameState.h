// One line of the game's state, as the golden replay's state file holds it:
// what a change of behaviour shows in, and nothing that drawing or the
// device decides. Floats are exact (%a); "world" digests the moving parts of
// every object, so that a drift of one unit in the last place shows within
// 60 frames, long before it reaches the score or the heroine.
#pragma once

#include "actors/VNAnchor.h"
#include "actors/VNBossMan.h"
#include "actors/VNChain.h"
#include "actors/VNEShot.h"
#include "actors/VNEXItem.h"
#include "actors/VNHakase.h"
#include "actors/VNHanged.h"
#include "actors/VNPShot.h"
#include "actors/VNPlayer.h"
#include "actors/VNPlayerGrip.h"
#include "actors/VNZakoCannon.h"
#include "devices/Bgm.h"
#include "devices/OruWave.h"
#include "engine/OruBehave.h"
#include "game/GameDefs.h"
#include "game/GameRandom.h"
#include "game/VNWork.h"

#include <cstdio>
#include <string>
#include <vector>

struct GameStateDigest {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    void bytes(const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    }
    void add(float v) { bytes(&v, sizeof v); }
    void add(int v) { bytes(&v, sizeof v); }
    void add(const OCVector& v) { add(v.x), add(v.y), add(v.z); }
};

inline uint64_t gameWorldDigest() {
    GameStateDigest d;
    for (int layer = 0; layer < OB_LAYER_COUNT; ++layer)
        for (OruBehave* o = OruBehave::Head(layer); o; o = o->Next()) {
            d.add(layer);
            if (auto* h = dynamic_cast<VNHanged*>(o)) d.add(*h->GetPosition());  // pins, enemies, boss, bits
            if (auto* p = dynamic_cast<VNPlayer*>(o)) {
                d.add(p->vel), d.add(p->angle), d.add(p->angVel), d.add(p->armAngle), d.add(p->hairAngle);
                d.add(p->fireTime), d.add(p->invincible), d.add(p->grip->wire);
            } else if (auto* a = dynamic_cast<VNAnchor*>(o)) {
                d.add(a->pos), d.add(a->vel), d.add(a->angle), d.add(a->angVel), d.add(a->restLength);
                for (int i = 0; i < ANCHOR_LINKS; ++i) d.add(a->links[i]->point->point), d.add(a->links[i]->vel);
            } else if (auto* k = dynamic_cast<VNHakase*>(o)) {
                d.add(k->pos), d.add(k->vel);
            } else if (auto* s = dynamic_cast<VNPShot*>(o)) {
                d.add(s->position), d.add(s->velocity);
            } else if (auto* e = dynamic_cast<VNEShot*>(o)) {
                d.add(e->position), d.add(e->velocity);
            } else if (auto* x = dynamic_cast<VNEXItem*>(o)) {
                d.add(x->pos), d.add(x->scale);
            } else if (auto* c = dynamic_cast<VNZakoCannon*>(o)) {
                d.add(c->angle), d.add(c->hp);
            } else if (auto* b = dynamic_cast<VNBossBit*>(o)) {
                d.add(b->angle), d.add(b->hp);
            }
        }
    return d.h;
}

inline std::string gameStateLine(int frame) {
    VNWork* w = VNWork::Instance();
    char buf[512];
    int n = snprintf(buf, sizeof buf, "%d score %u depth %d lives %d ex %d/%d rng %08x", frame, w->score, w->depth,
                     w->lives, w->countEX, w->nextEX, unsigned(GameRandom::state));
    std::string line(buf, size_t(n));
    VNPlayer* p = dynamic_cast<VNPlayer*>(OruBehave::Head(LAYER_PLAYER));
    if (p)
        n = snprintf(buf, sizeof buf, " pos %a %a vel %a %a state %d", double(p->pos.x), double(p->pos.y),
                     double(p->vel.x), double(p->vel.y), p->state);
    else
        n = snprintf(buf, sizeof buf, " no heroine");
    line.append(buf, size_t(n));
    n = snprintf(buf, sizeof buf, " world %016llx", static_cast<unsigned long long>(gameWorldDigest()));
    line.append(buf, size_t(n));
    line += " layers";
    for (int layer = 0; layer <= LAYER_ENEMY_SHOT; ++layer) {
        int count = 0;
        for (OruBehave* o = OruBehave::Head(layer); o; o = o->Next()) ++count;
        line += ' ' + std::to_string(count);
    }
    return line;
}

// What the game asks of its sound, as the state lines carry it: the effects
// it plays and its music calls, recorded in place of the effects'
// performance and slots and of the music player, so that neither a sound
// device, nor a loaded file, nor the music setting changes what is recorded.
class GameSoundLog {
public:
    GameSoundLog() { player.table = &kTable; }
    ~GameSoundLog() { uninstall(); }
    GameSoundLog(const GameSoundLog&) = delete;
    GameSoundLog& operator=(const GameSoundLog&) = delete;

    void install() {
        if (installed) return;
        installed = true;
        savedPerformance = OruWave::owmPerformance;
        OruWave::owmPerformance = &performance;
        for (int i = 0; i < OW_SLOTS; ++i) {
            savedSlots[i] = OruWave::owmSegment[i];
            slots[i].id = i;
            OruWave::owmSegment[i] = &slots[i];
        }
        savedPlayer = bgmPlayer;
        savedEnabled = bgmEnabled;
        bgmPlayer = &player;
        bgmEnabled = true;
        current() = this;
    }
    void uninstall() {
        if (!installed) return;
        installed = false;
        OruWave::owmPerformance = savedPerformance;
        for (int i = 0; i < OW_SLOTS; ++i) OruWave::owmSegment[i] = savedSlots[i];
        bgmPlayer = savedPlayer;
        bgmEnabled = savedEnabled;
        current() = nullptr;
    }
    // " se" and the effect ids played since the last clear, in order, then
    // " bgm" and the music calls ("play FILE loop|once", "stop", "fade TIME");
    // "-" for none.
    std::string field() const {
        std::string s = " se";
        for (size_t i = 0; i < effects.size(); ++i) s += (i ? "," : " ") + std::to_string(effects[i]);
        if (effects.empty()) s += " -";
        s += " bgm";
        for (size_t i = 0; i < music.size(); ++i) s += (i ? "," : " ") + music[i];
        if (music.empty()) s += " -";
        return s;
    }
    void clear() {
        effects.clear();
        music.clear();
    }

private:
    struct Slot : IDirectMusicSegment8 {
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        uint32_t AddRef() override { return 2; }
        uint32_t Release() override { return 1; }
        HRESULT Download(IUnknown*) override { return S_OK; }
        HRESULT Unload(IUnknown*) override { return S_OK; }
        HRESULT SetLoopPoints(MUSIC_TIME, MUSIC_TIME) override { return S_OK; }
        HRESULT SetRepeats(DWORD) override { return S_OK; }
        int id = 0;
    };
    struct Performance : IDirectMusicPerformance8 {
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        uint32_t AddRef() override { return 2; }
        uint32_t Release() override { return 1; }
        HRESULT InitAudio(IDirectMusic**, IDirectSound**, HWND, DWORD, DWORD, DWORD, DMUS_AUDIOPARAMS*) override {
            return S_OK;
        }
        HRESULT GetDefaultAudioPath(IDirectMusicAudioPath8**) override { return E_FAIL; }
        HRESULT SetGlobalParam(REFGUID, void*, DWORD) override { return S_OK; }
        HRESULT IsPlaying(IDirectMusicSegment8*, IDirectMusicSegmentState*) override { return S_FALSE; }
        HRESULT PlaySegmentEx(IUnknown* source, WCHAR*, IUnknown*, DWORD, REFERENCE_TIME, IDirectMusicSegmentState**,
                              IUnknown*, IUnknown*) override {
            current()->effects.push_back(static_cast<Slot*>(static_cast<IDirectMusicSegment8*>(source))->id);
            return S_OK;
        }
        HRESULT StopEx(IUnknown*, REFERENCE_TIME, DWORD) override { return S_OK; }
        HRESULT Stop(IDirectMusicSegment8*, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override { return S_OK; }
        HRESULT CloseDown() override { return S_OK; }
    };
    static GameSoundLog*& current() {
        static GameSoundLog* log = nullptr;
        return log;
    }
    // The music player's operations turned back into the calls that make
    // them: a play is a stop, a load, the loop count, the volume and the
    // start; a fade reads the volume first.
    static void stop(Vox*) { current()->music.push_back("stop"); }
    static void load(Vox*, const char* file) {
        GameSoundLog* l = current();
        if (!l->music.empty() && l->music.back() == "stop") l->music.pop_back();
        l->file = file;
    }
    static void setLoop(Vox*, int32_t count) { current()->loop = count == VOX_LOOP_FOREVER; }
    static void play(Vox*) {
        GameSoundLog* l = current();
        l->music.push_back("play " + l->file + (l->loop ? " loop" : " once"));
    }
    static void fade(Vox*, float, int32_t, int32_t time) { current()->music.push_back("fade " + std::to_string(time)); }
    static void none(Vox*) {}
    static void setVolume(Vox*, float) {}
    static float getVolume(Vox*) { return 1.0f; }
    static constexpr VoxTable kTable = {load, play, none, stop, setLoop, none, setVolume, getVolume, fade, none};

    Performance performance;
    Slot slots[OW_SLOTS];
    Vox player;
    IDirectMusicPerformance8* savedPerformance = nullptr;
    IDirectMusicSegment8* savedSlots[OW_SLOTS] = {};
    Vox* savedPlayer = nullptr;
    bool savedEnabled = false;
    bool installed = false;
    std::vector<int> effects;
    std::vector<std::string> music;
    std::string file;
    bool loop = false;
};

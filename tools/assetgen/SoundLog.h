// What the game asks of its sound, taken where the game asks it: in place of
// the effects' performance and slots, and of the music player. Neither a
// sound device, nor a loaded file, nor the music setting changes what is
// taken here. The golden game's state lines carry it; the tests' spies are
// built on the effects' part.
#pragma once

#include "devices/Bgm.h"
#include "devices/OruWave.h"

#include <functional>
#include <string>
#include <vector>

// Stands in for the effects' performance and all of its slots while
// installed, and hands every effect played to `played`.
class EffectTap : IDirectMusicPerformance8 {
public:
    EffectTap() = default;
    EffectTap(const EffectTap&) = delete;
    EffectTap& operator=(const EffectTap&) = delete;
    ~EffectTap() { uninstall(); }

    void install() {
        if (installed) return;
        installed = true;
        savedPerformance = OruWave::owmPerformance;
        OruWave::owmPerformance = this;
        for (int i = 0; i < OW_SLOTS; ++i) {
            saved[i] = OruWave::owmSegment[i];
            slots[i].id = i;
            OruWave::owmSegment[i] = &slots[i];
        }
    }
    void uninstall() {
        if (!installed) return;
        installed = false;
        OruWave::owmPerformance = savedPerformance;
        for (int i = 0; i < OW_SLOTS; ++i) OruWave::owmSegment[i] = saved[i];
    }

    std::function<void(int id)> played;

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
        if (played) played(static_cast<Slot*>(static_cast<IDirectMusicSegment8*>(source))->id);
        return S_OK;
    }
    HRESULT StopEx(IUnknown*, REFERENCE_TIME, DWORD) override { return S_OK; }
    HRESULT Stop(IDirectMusicSegment8*, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override { return S_OK; }
    HRESULT CloseDown() override { return S_OK; }

    Slot slots[OW_SLOTS];
    IDirectMusicPerformance8* savedPerformance = nullptr;
    IDirectMusicSegment8* saved[OW_SLOTS] = {};
    bool installed = false;
};

// The effects the game plays and its music calls, as the golden game's state
// lines carry them.
class GameSoundLog {
public:
    GameSoundLog() {
        player.table = &kTable;
        effectTap.played = [this](int id) { effects.push_back(id); };
    }
    GameSoundLog(const GameSoundLog&) = delete;
    GameSoundLog& operator=(const GameSoundLog&) = delete;
    ~GameSoundLog() { uninstall(); }

    void install() {
        if (current() == this) return;
        effectTap.install();
        savedPlayer = bgmPlayer;
        savedEnabled = bgmEnabled;
        bgmPlayer = &player;
        bgmEnabled = true;
        current() = this;
    }
    void uninstall() {
        if (current() != this) return;
        effectTap.uninstall();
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
    static GameSoundLog*& current() {
        static GameSoundLog* log = nullptr;
        return log;
    }
    // The player's operations turned back into the calls that make them: a
    // play is a stop, a load, the loop count, the volume and the start; a
    // fade reads the volume first.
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

    EffectTap effectTap;
    Vox player;
    Vox* savedPlayer = nullptr;
    bool savedEnabled = false;
    std::vector<int> effects;
    std::vector<std::string> music;
    std::string file;
    bool loop = false;
};

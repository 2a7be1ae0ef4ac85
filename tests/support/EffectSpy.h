// A spy in place of the sound-effect service's performance and slots.
#pragma once

#include "devices/OruWave.h"

#include <utility>
#include <vector>

// Records every effect the service plays, with the frame it played in.
struct EffectSpy : IDirectMusicPerformance8 {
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
        auto* s = static_cast<Slot*>(static_cast<IDirectMusicSegment8*>(source));
        played.push_back({*frame, s->id});
        return S_OK;
    }
    HRESULT StopEx(IUnknown*, REFERENCE_TIME, DWORD) override { return S_OK; }
    HRESULT Stop(IDirectMusicSegment8*, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override { return S_OK; }
    HRESULT CloseDown() override { return S_OK; }

    // Puts the spy in place of the service's performance and slots.
    void install(const int* frameCounter) {
        frame = frameCounter;
        realPerformance = OruWave::owmPerformance;
        OruWave::owmPerformance = this;
        for (int i = 0; i < OW_SLOTS; ++i) {
            real[i] = OruWave::owmSegment[i];
            slots[i].id = i;
            OruWave::owmSegment[i] = &slots[i];
        }
    }
    void uninstall() {
        OruWave::owmPerformance = realPerformance;
        for (int i = 0; i < OW_SLOTS; ++i) OruWave::owmSegment[i] = real[i];
    }
    // Frames in which effect `id` played.
    std::vector<int> framesOf(int id) const {
        std::vector<int> f;
        for (auto& p : played)
            if (p.second == id) f.push_back(p.first);
        return f;
    }

    std::vector<std::pair<int, int>> played;  // (frame, effect id)
    const int* frame = nullptr;
    IDirectMusicPerformance8* realPerformance = nullptr;
    IDirectMusicSegment8* real[OW_SLOTS] = {};
    Slot slots[OW_SLOTS];
};


// The whole program, headless: the main object on a hidden window with the
// real device, run from a fresh folder holding the game's data files, with
// a fake keyboard and spies on the sound effects and the music player.
// Frames are stepped by hand; nothing waits for the frame clock.
#pragma once

#include "devices/OruWave.h"
#include "engine/OruEngine.h"
#include "engine/VNMain.h"
#include "platform/vcl.h"
#include "support/FakeInput.h"
#include "support/FakeVox.h"
#include "support/TestUtil.h"

#include <memory>
#include <string>
#include <vector>

// Keys on the fake keyboard by input bit.
enum : uint32_t { KEY_BUTTON1 = 0x1, KEY_BUTTON2 = 0x2, KEY_UP = 0x100, KEY_DOWN = 0x200, KEY_LEFT = 0x400,
                  KEY_RIGHT = 0x800, KEY_ESCAPE = 0x1000 };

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

class Program {
public:
    // `files`: copy the generated data files into the folder first.
    explicit Program(bool files = true) {
        if (files) {
            std::string cmd = std::string("cp -r '") + RUN_DIR + "/pixel' '" + RUN_DIR + "/snd' '" + RUN_DIR +
                              "/rep' . 2>/dev/null";
            if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot copy the data files";
        }
        music.frameTag = &frameNo;
        form.reset(new TForm(nullptr, "Mirokane", 640, 480));
        main = new VNMain(false, form->Handle(), HInstance(), true, 640, 480, 60, true);
        effects.install(&frameNo);
    }
    ~Program() {
        effects.uninstall();
        delete main;
    }

    // Holds exactly these keys from now on.
    void hold(uint32_t keys) {
        const std::pair<uint32_t, int> map[] = {{KEY_BUTTON1, 0x2C}, {KEY_BUTTON2, 0x2D}, {KEY_UP, 0xC8},
                                                {KEY_DOWN, 0xD0},    {KEY_LEFT, 0xCB},    {KEY_RIGHT, 0xCD},
                                                {KEY_ESCAPE, 0x01}};
        for (auto& m : map) input.keyboard.keys[m.second] = (keys & m.first) ? 0x80 : 0;
    }
    // One frame step; frames are numbered from 1.
    bool frame(bool drawn = false) {
        ++frameNo;
        return main->Frame(drawn);
    }
    // Runs frames until the scene id changes (at most `limit`); returns the
    // number of the frame that requested the change.
    int runUntilSceneChange(int limit) {
        int start = OruEngine::oemSceneId;
        for (int i = 0; i < limit; ++i) {
            frame();
            if (OruEngine::oemNextScene != start) return frameNo;
        }
        return -1;
    }
    TempDir dir;
    FakeDirectInput input;
    FakeVox music;  // calls noted with their frame: "12 load snd/c70_5.ogg"
    std::unique_ptr<TForm> form;
    VNMain* main = nullptr;
    EffectSpy effects;
    int frameNo = 0;
};

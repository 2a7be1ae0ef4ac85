// The whole program, headless: the main object on a hidden window with the
// real device, run from a fresh folder holding the game's data files, with
// a fake keyboard and spies on the sound effects and the music player.
// Frames are stepped by hand; nothing waits for the frame clock.
#pragma once

#include "engine/OruEngine.h"
#include "devices/OruSprite.h"
#include "devices/OruX.h"
#include "engine/VNMain.h"
#include "platform/hooks.h"
#include "platform/vcl.h"
#include "game/VNWork.h"
#include "support/EffectSpy.h"
#include "support/FakeD3D8.h"
#include "support/FakeInput.h"
#include "support/FakeVox.h"
#include "support/TestUtil.h"

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Keys on the fake keyboard by input bit.
enum : uint32_t { KEY_BUTTON1 = 0x1, KEY_BUTTON2 = 0x2, KEY_UP = 0x100, KEY_DOWN = 0x200, KEY_LEFT = 0x400,
                  KEY_RIGHT = 0x800, KEY_ESCAPE = 0x1000 };

class Program {
public:
    // `files`: copy the generated data files into the folder first.
    // `d3d`: draw through a recording fake device instead of the real one.
    explicit Program(bool files = true, fake::Direct3D* d3d = nullptr) : fakeD3D(d3d) {
        if (fakeD3D) fake::install(fakeD3D);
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
        if (fakeD3D) fake::restore();
    }

    // Starts a game (or the demo) through the real opening and title, and
    // runs until game frame 0 has run; `beforeGame` runs just before the
    // frame that makes the game scene.
    void startGame(bool demo, const std::function<void()>& beforeGame = {}) {
        hold(KEY_BUTTON1);
        frame();  // skips the opening
        hold(0);
        frame();  // the title's first update
        if (!demo) {
            hold(KEY_BUTTON1);
            frame();
            hold(0);
        }
        runUntilSceneChange(700);
        if (beforeGame) beforeGame();
        frame();
        effects.played.clear();  // the skip and the start are not the game's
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
    // The last presented picture, saved for a person to look at under
    // build/screenshots; returns its pixels (0xAARRGGBB).
    std::vector<uint32_t> screenshot(const std::string& name) {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(plat::readBackBuffer(OruX::oxmDev8, w, h, px));
        std::string folder = std::string(RUN_DIR) + "/../screenshots";
        mkdir(folder.c_str(), 0755);
        EXPECT_TRUE(plat::savePng(folder + "/" + name + ".png", w, h, px));
        return px;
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
    fake::Direct3D* fakeD3D;
    int frameNo = 0;
};

// The picture the real device makes of `draws` alone on a cleared screen.
template <class F>
std::vector<uint32_t> drawnAlone(D3DCOLOR clear, F draws) {
    OruX::oxClear(clear);
    OruX::oxmDev8->BeginScene();
    draws();
    gOruSprite->Flush2D();
    gOruSprite->Clear2D();
    OruX::oxmDev8->EndScene();
    OruX::oxmDev8->Present(nullptr, nullptr, nullptr, nullptr);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(plat::readBackBuffer(OruX::oxmDev8, w, h, px));
    return px;
}

/*
 * Shows the title until the button starts a live game or a long idle wait starts the demo. Update
 * prepares the shared game record with StartGame before it requests the game scene. Draw takes the
 * prompt's blinking from the same counter that times both waits, so resetting the counter also
 * restarts the blink.
 */
#include "game/EngineTitle.h"

#include "devices/OruAscii.h"
#include "devices/OruInput.h"
#include "devices/OruSprite.h"
#include "devices/OruWave.h"
#include "devices/Bgm.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"
#include "game/VNWork.h"

#include <cmath>

namespace {
const char* const kPrompt = "PRESS BUTTON TO START";
const char* const kNotice = "(C) 2026 MIROKANE TEAM";
const unsigned int kWhite = 0xFFFFFFFFu;
const unsigned int kOrangeRed = 0xFFFF2000u;
}  // namespace

EngineTitle::EngineTitle() : state(TITLE_WAIT), counter(0), logoAlpha(0.0f), bobPhase(0.0f), zoom(3.0f) {}

void EngineTitle::Update() {
    if (state == TITLE_WAIT) {
        counter += 1;
        if (gOruInput->oiGetTrigger() & OI_BUTTON1) {
            bgmStop();
            OruWave::owPlay(SE_START);
            counter = 0;
            state = TITLE_START;
        }
        // A press on the 600th update has already set counter to 0, so the player's start wins
        // over the demo.
        if (counter >= 600) {
            bgmStop();
            VNWork::Instance()->StartGame(true);
            OruEngine::oemNextScene = SCENE_GAME;
            return;
        }
    } else if (state == TITLE_START) {
        counter += 1;
        if (counter >= 60) {
            VNWork::Instance()->StartGame(false);
            OruEngine::oemNextScene = SCENE_GAME;
            return;
        }
    }
    logoAlpha = logoAlpha + 1.0f / 192.0f;
    if (logoAlpha > 1.0f) logoAlpha = 1.0f;
    // One full bob takes 64 updates.
    bobPhase = bobPhase + 3.1415927f / 32.0f;
    // Each update closes 1/256 of the distance left to 2, so the zoom slows as it nears it: 3.0,
    // then 2.99609375.
    zoom = zoom + (2.0f - zoom) * (1.0f / 256.0f);
    OruEngine::oeUpdateAll();
}

void EngineTitle::Draw() {
    gOruSprite->Put2D(CELL_TITLE, 320.0f, 240.0f, 0.0f, zoom, zoom, kWhite);
    gOruSprite->Put2D(CELL_LOGO, 320.0f, 160.0f + 8.0f * ocSin(bobPhase), 0.0f, 2.0f, 2.0f, gdAlphaColor(logoAlpha));
    OruAscii* a = gOruAscii;
    a->scale = 2;
    a->color = kWhite;
    // Bit 4 flips every 16 updates: hidden for counts 0 to 15, shown for 16 to 31. Once started,
    // the prompt stays on and changes colour every 4 updates instead.
    bool showPrompt = state == TITLE_WAIT ? ((counter >> 4) & 1) != 0 : true;
    if (showPrompt) {
        if (state == TITLE_START) a->color = ((counter >> 2) & 1) ? kWhite : kOrangeRed;
        a->column = 9;
        a->row = 20;
        a->Print(kPrompt);
    }
    // Set again because the prompt may have left orange-red behind.
    a->color = kWhite;
    a->column = 10;
    a->row = 27;
    a->Print(kNotice);
    gOruSprite->Flush2D();
    gOruSprite->Clear2D();
}

/*
 * Fades in four pictures one after another, holding each, then fades them out in the same order
 * and asks for the title scene. Update runs a state machine whose states share timer and current,
 * so each state leaves them ready for the next. Draw puts all four panels every time and relies on
 * their alpha to hide them.
 */
#include "game/EngineOpening.h"

#include "devices/OruInput.h"
#include "devices/OruSprite.h"
#include "devices/OruWave.h"
#include "devices/Bgm.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"
#include "game/VNWork.h"

namespace {
const uint32_t kOpeningClearColor = 0x007B4B4Bu;
}

// The array order is the fade order: right column top to bottom, then left. Draw adds 160 and 120
// to reach the centre, so the first panel lands at (480, 120).
EngineOpening::EngineOpening()
    : state(OPENING_DELAY),
      timer(0),
      panels{{CELL_PANEL, 320.0f, 0.0f, 0.0f},
             {CELL_PANEL + 1, 320.0f, 240.0f, 0.0f},
             {CELL_PANEL + 2, 0.0f, 0.0f, 0.0f},
             {CELL_PANEL + 3, 0.0f, 240.0f, 0.0f}},
      current(0) {
    bgmPlay("snd/c70_5.ogg", false);
    VNWork::Instance()->clearColor = kOpeningClearColor;
}

EngineOpening::~EngineOpening() { VNWork::Instance()->clearColor = 0; }

void EngineOpening::Update() {
    switch (state) {
    case OPENING_DELAY:
        timer += 1;
        if (timer >= 64) state = OPENING_FADE_IN;
        break;
    case OPENING_FADE_IN: {
        Panel& p = panels[current];
        p.alpha = p.alpha + 1.0f / 96.0f;
        if (p.alpha > 1.0f) {
            p.alpha = 1.0f;
            timer = 0;
            state = OPENING_HOLD;
        }
        break;
    }
    case OPENING_HOLD:
        timer += 1;
        if (timer >= 180) {
            current += 1;
            if (current == 4) {
                current = 0;
                state = OPENING_FADE_OUT;
            } else {
                state = OPENING_FADE_IN;
            }
        }
        break;
    case OPENING_FADE_OUT: {
        Panel& p = panels[current];
        p.alpha = p.alpha - 0.0625f;
        // The step is exact in binary: 16 updates bring alpha from 1 to 0, and the 17th goes below
        // and moves on.
        if (!(p.alpha >= 0.0f)) {
            p.alpha = 0.0f;
            current += 1;
            if (current == 4) {
                // current is now 4, past the array, so the end state must not index panels.
                timer = 0;
                state = OPENING_END;
            }
        }
        break;
    }
    case OPENING_END:
        timer += 1;
        if (timer >= 32) OruEngine::oemNextScene = SCENE_TITLE;
        break;
    }
    // Tested outside the switch, so the button skips the opening from whichever state it is in.
    if (gOruInput->oiGetTrigger() & OI_BUTTON1) {
        OruWave::owPlay(SE_PI);
        OruEngine::oemNextScene = SCENE_TITLE;
    }
}

void EngineOpening::Draw() {
    for (const Panel& p : panels) gOruSprite->Put2D(p.cell, p.x + 160.0f, p.y + 120.0f, 0.0f, 2.0f, 2.0f, gdAlphaColor(p.alpha));
    gOruSprite->Flush2D();
    gOruSprite->Clear2D();
}

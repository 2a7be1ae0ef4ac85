/*
 * Plays four cells at four frames each without moving, and ends on the sixteenth update.
 */
#include "actors/VNSplash.h"

#include "devices/OruSprite.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"

VNSplash::VNSplash(OCVector position_, float scale_) : OruBehave(LAYER_FRONT), position(position_), scale(scale_) {
    // A scale of 4 raises the sprite 44 px.
    position.y = position.y - 11.0f * scale;
    cell = CELL_SPLASH;
    counter = 0;
}

bool VNSplash::Update() {
    counter += 1;
    if (counter >= 4) {
        counter = 0;
        cell += 1;
        if (cell > CELL_SPLASH + 3) return false;
    }
    return true;
}

void VNSplash::Draw() { gOruSprite->Put2D(cell, position.x, position.y, 0.0f, scale, scale, 0xFFFFFFFFu); }

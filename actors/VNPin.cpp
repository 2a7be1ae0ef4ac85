/*
 * Lifts a hook point by scrollSpeed each frame and ends it above the top edge; its VNHanged base
 * keeps it on the hook list until it is destroyed.
 */
#include "actors/VNPin.h"

#include "devices/OruSprite.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"
#include "game/VNWork.h"

VNPin::VNPin(const OCVector* position) : OruBehave(LAYER_PIN), VNHanged(), pos(*position), cell(CELL_PIN), blink(0) {}

bool VNPin::Update() {
    pos.y = pos.y - VNWork::Instance()->scrollSpeed;
    if (pos.y < -8.0f) return false;
    // Bit 4 of blink swaps the cell every 16 frames.
    cell = CELL_PIN + ((blink >> 4) & 1);
    blink += 1;
    return true;
}

void VNPin::Draw() { gOruSprite->Put2D(cell, pos.x, pos.y, 0.0f, 2.0f, 2.0f, 0xFFFFFFFFu); }

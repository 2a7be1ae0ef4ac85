/*
 * Lifts and fades one sprite per update and draws it at its current opacity. Update returns false
 * once the sprite is too faint or too high.
 */
#include "game/VNBGScroll.h"

#include "devices/OruSprite.h"
#include "game/GameDefs.h"

VNBGScroll::VNBGScroll(int cell_, float x, float y, float rise_, float scale_, float alpha_, float fade_, int layer)
    : OruBehave(layer), pos(x, y, 0), rise(rise_), scale(scale_), cell(cell_), alpha(alpha_), fade(fade_) {}

bool VNBGScroll::Update() {
    alpha = alpha - fade;
    // The negated test also ends a sprite whose alpha is NaN.
    if (!(alpha >= 0.0f)) return false;
    if (!(pos.y >= -64.0f)) return false;  // tested before this frame's move
    pos.y = pos.y - rise;
    return true;
}

void VNBGScroll::Draw() { gOruSprite->Put2D(cell, pos.x, pos.y, 0.0f, scale, scale, gdAlphaColor(alpha)); }

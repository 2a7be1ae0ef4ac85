/*
 * Steers a hovering figure sideways after a target that sways about the player, and up and down
 * about its starting height. VNWork gives it the player's position and a stomp flag and receives
 * its own position and readiness. The flag is cleared when read, so one stomp gives one kick.
 */
#include "actors/VNHakase.h"

#include "devices/OruSprite.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"
#include "game/VNWork.h"

#include <cmath>

VNHakase::VNHakase(const OCVector* position)
    : OruBehave(LAYER_EFFECT),
      pos(*position),
      vel(0, 0, 0),
      baseY(position->y),
      phase(0.0f),
      targetX(position->x),
      right(0),
      cell(CELL_HAKASE),
      frames(0) {}

bool VNHakase::Update() {
    VNWork* w = VNWork::Instance();
    frames += 1;
    if (frames > 4) {
        cell += 1;
        frames = 0;
        if (cell > 80) cell = CELL_HAKASE;
    }
    if (w->hakaseStomped) {
        w->hakaseStomped = false;
        vel.y = 8.0f;
    }
    if (right == 0) {
        targetX = targetX - 2.0f;
        // With the player at x 320 the target turns back below 256 and above 384.
        if (w->playerPos.x - 64.0f > targetX) right = 1;
    } else {
        targetX = targetX + 2.0f;
        if (targetX > w->playerPos.x + 64.0f) right = 0;
    }
    vel.x = (targetX - pos.x) * (1.0f / 32.0f);
    const float pull = 1.0f / 6.0f;
    float hoverY = baseY + 4.0f * ocSin(phase);
    // The pull has the same strength at any distance, so the figure swings through hoverY and the
    // damping keeps the swing in check.
    if (hoverY >= pos.y)
        vel.y = vel.y + pull;
    else
        vel.y = vel.y - pull;
    phase = phase + 0.125f;
    const float damping = 1.0f / 16.0f;
    vel.x = vel.x - vel.x * damping;
    vel.y = vel.y - vel.y * damping;
    vel.z = vel.z - vel.z * damping;
    pos.x = pos.x + vel.x;
    pos.y = pos.y + vel.y;
    pos.z = pos.z + vel.z;
    w->hakasePos = pos;
    // Not ready while pushed 32 or more below the starting height.
    w->hakaseReady = baseY + 32.0f > pos.y;
    return true;
}

void VNHakase::Draw() { gOruSprite->Put2D(cell, pos.x, pos.y, 0.0f, 2.0f, 2.0f, 0xFFFFFFFFu); }

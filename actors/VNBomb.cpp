/*
 * Explode creates puffs and fragments and keeps no pointer to them; each moves and animates itself
 * until its Update returns false. A puff waits while its counter is below zero, then plays its
 * cells, and a fragment falls until it passes y 432 and leaves a splash. The variation comes from
 * the shared GameRandom sequence, so changing the number or order of draws shifts the values drawn
 * later.
 */
#include "actors/VNBomb.h"

#include "actors/VNSplash.h"
#include "devices/OruSprite.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"
#include "game/GameRandom.h"

namespace {
const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

float randomFraction() { return float(GameRandom::next()) / 32768.0f; }
float randomAngle() { return (float(GameRandom::next()) / 16384.0f - 1.0f) * kPi; }
}  // namespace

void Explode(OCVector p, float s, int n) {
    new VNBomb(p, OCVector(0, 0, 0), randomAngle(), s, 0);
    float t = randomAngle();
    float step = kTwoPi / float(n);
    for (int i = 0; i < n; ++i) {
        OCVector d = ocDir(t);
        OCVector at = p + (64.0f * s) * d;
        OCVector drift = (0.125f * s) * d;
        // The cast cuts toward zero: a draw of 1024 gives 0.5 - 16 = -15.5 and so -15, which shows
        // the puff from the 15th update on.
        int start = int(16.0f * float(GameRandom::next()) / 32768.0f - 16.0f);
        float scale = s * (0.75f + 0.5f * float(GameRandom::next()) / 32768.0f);
        float angle = randomAngle();
        new VNBomb(at, drift, angle, scale, start);
        t = t + step;
    }
    for (int i = 0; i < 2 * n; ++i) {
        OCVector d = ocDir(randomAngle());
        float distance = 32.0f * s * float(GameRandom::next()) / 32768.0f;
        float speed = 4.0f + 8.0f * float(GameRandom::next()) / 32768.0f;
        float scale = 0.5f + 2.0f * float(GameRandom::next()) / 32768.0f;
        new VNFragment(p + distance * d, speed * d, scale);
    }
}

VNBomb::VNBomb(OCVector position_, OCVector velocity_, float angle_, float scale_, int startCounter)
    : OruBehave(LAYER_BOMB),
      position(position_),
      velocity(velocity_),
      angle(angle_),
      scale(scale_),
      started(0),
      cell(CELL_BOMB),
      counter(startCounter) {}

bool VNBomb::Update() {
    if (!started) {
        counter += 1;
        if (counter >= 0) {
            counter = 0;
            started = 1;
        }
    } else {
        counter += 1;
        // Eight cells of three updates each: the puff ends 24 updates after it started.
        if (counter > 2) {
            counter = 0;
            cell += 1;
            if (cell > CELL_BOMB + 7) return false;
        }
    }
    // A puff drifts even while it is still hidden.
    position += velocity;
    return true;
}

void VNBomb::Draw() {
    if (!started) return;
    gOruSprite->Put2D(cell, position.x, position.y, angle, 2.0f * scale, 2.0f * scale, 0xFFFFFFFFu);
}

VNFragment::VNFragment(OCVector position_, OCVector velocity_, float scale_)
    : OruBehave(LAYER_EFFECT), position(position_), velocity(velocity_), scale(scale_), cell(CELL_FRAGMENT) {
    rotation = float(GameRandom::next()) / 16384.0f - 1.0f;
    float sign = float(GameRandom::next()) / 16384.0f - 1.0f >= 0.0f ? 1.0f : -1.0f;
    spin = sign * (kPi / 8.0f + kPi / 8.0f * randomFraction());
}

bool VNFragment::Update() {
    if (position.y > 432.0f) {
        new VNSplash(OCVector(position.x, 432.0f, position.z), scale);
        return false;
    }
    if (position.x < 0.0f) {
        // Put back on the wall before the turn, or a fragment still outside would be turned round
        // again next update.
        position.x = 0.0f;
        velocity.x = -velocity.x;
    } else if (position.x > 640.0f) {
        position.x = 640.0f;
        velocity.x = -velocity.x;
    }
    velocity.y = velocity.y + 0.2f;
    // Damping after gravity limits the fall: at 12.6 a frame the loss of 1/64 equals the 0.2
    // gained.
    velocity -= velocity * (1.0f / 64.0f);
    position += velocity;
    rotation = rotation + spin;
    return true;
}

void VNFragment::Draw() { gOruSprite->Put2D(cell, position.x, position.y, rotation, scale, scale, 0xFFFFFFFFu); }

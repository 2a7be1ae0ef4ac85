/*
 * Moves a shot in a straight line until it leaves the screen, sinks or strikes, and plays the
 * spark that a strike leaves. The sweep flags a strike through OnHit, and the next Update turns
 * the flag into spark, score and sound. Two positions exist: position is the one that moves, pos
 * the copy BeginJudge hands to the sweep.
 */
#include "actors/VNPShot.h"

#include "actors/VNSplash.h"
#include "devices/OruSprite.h"
#include "devices/OruWave.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"
#include "game/GameRandom.h"
#include "game/VNWork.h"

VNPShot::VNPShot(OCVector position_, float angle_)
    : OruBehave(LAYER_SHOT), ONDamager(DAMAGER_PLAYER), position(position_), angle(angle_) {
    velocity = 16.0f * ocDir(angle);
    hit = false;
    active = true;
    pos = position;
    radius = 16.0f;
    vel = velocity;
    power = 1;
}

bool VNPShot::Update() {
    position += velocity;
    // Leaving the screen and sinking are tested before hit, so such a shot scores nothing even if
    // it struck.
    if (position.x < -8.0f || position.x > 648.0f || position.y < -8.0f) return false;
    if (position.y > 432.0f) {
        float scale = 1.4f + 0.4f * float(GameRandom::next()) / 32768.0f;
        new VNSplash(OCVector(position.x, 432.0f, position.z), scale);
        return false;
    }
    if (hit) {
        new VNPBlast(position, angle);
        VNWork::Instance()->AddScore(10);
        OruWave::owPlay(SE_HIT);
        return false;
    }
    return true;
}

void VNPShot::Draw() { gOruSprite->Put2D(CELL_PSHOT, position.x, position.y, angle, 2.0f, 2.0f, 0xFFFFFFFFu); }

void VNPShot::BeginJudge() {
    hit = false;
    pos = position;
}

VNPBlast::VNPBlast(OCVector position_, float angle_)
    : OruBehave(LAYER_EFFECT), position(position_), angle(angle_), cell(CELL_PBLAST), counter(0) {
    velocity = 2.0f * ocDir(angle);
}

bool VNPBlast::Update() {
    counter += 1;
    // Four frames per cell: the sixteenth update steps past the fourth cell and ends the spark.
    if (counter >= 4) {
        counter = 0;
        cell += 1;
        if (cell > CELL_PBLAST + 3) return false;
    }
    position += velocity;
    return true;
}

void VNPBlast::Draw() { gOruSprite->Put2D(cell, position.x, position.y, angle, 2.0f, 2.0f, 0xFFFFFFFFu); }

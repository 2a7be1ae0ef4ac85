/*
 * Runs a cannon that turns toward the player until its hp is gone, then lives on as a wreck with
 * the look of a pin. Losing its hp does not end the object: it stays on the hook list and rises
 * with scrollSpeed until it passes -48. The change to CANNON_WRECK is final.
 */
#include "actors/VNZakoCannon.h"

#include "actors/VNEnemy.h"
#include "devices/OruSprite.h"
#include "devices/OruWave.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"
#include "game/VNWork.h"

VNZakoCannon::VNZakoCannon(const OCVector* position)
    : OruBehave(LAYER_ENEMY), ONDamaged(DAMAGED_ENEMY), VNHanged() {
    pos = *position;
    angle = 3.1415927f;
    state = CANNON_ARMED;
    cell = CELL_CANNON;
    blink = 0;
    shooter.Set(SHOOTER_FAN, 96);
    hp = 8;
    hit = false;
    active = true;
}

bool VNZakoCannon::Update() {
    VNWork* w = VNWork::Instance();
    if (state == CANNON_ARMED) {
        OCVector e = w->playerPos - pos;
        // Within 4 px, 16 when squared, it keeps its angle, which also keeps a zero vector out of
        // Normalize.
        if (ocDot(e, e) > 16.0f) angle = angle + ocTurn(ocDir(angle), OCVector::Normalize(e)) / 32.0f;
        if (hit) {
            hp -= 1;
            hit = false;
            if (hp <= 0) {
                vnEnemyFalls(pos, 0.7f, 8, 3, 200);
                OruWave::owPlay(SE_BOMB);
                cell = CELL_PIN;
                // Takes the wreck out of the sweep, so shots no longer strike it.
                active = false;
                shooter.Stop();
                state = CANNON_WRECK;
            }
        }
    } else {
        cell = CELL_PIN + ((blink >> 3) & 1);
        blink += 1;
    }
    pos.y = pos.y - w->scrollSpeed;
    if (pos.y < -48.0f) return false;
    // The muzzle sits 32 px ahead of the centre; at the starting angle, pi, that is straight above
    // pos.
    OCVector m = OCVector::Transform(OCVector(0.0f, 32.0f, 0.0f), OCMatrix::RotateZ(angle)) + pos;
    shooter.Fire(m, angle);
    return true;
}

void VNZakoCannon::Draw() {
    gOruSprite->Put2D(cell, pos.x, pos.y, state == CANNON_ARMED ? angle : 0.0f, 2.0f, 2.0f, 0xFFFFFFFFu);
}

bool VNZakoCannon::HitTest(ONDamager* attacker) { return vnEnemyHitTest(attacker, pos, 40.0f, hit); }

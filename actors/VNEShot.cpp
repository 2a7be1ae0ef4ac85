/*
 * A shot flies straight until it leaves the screen or is marked by OnHit; a marked one turns into
 * a blast, which drifts on at half speed and leaves an item where it ends. The shot's own position
 * moves in Update, while pos is the copy that hit tests read, renewed in BeginJudge. Muzzle
 * flashes stand still and just run out.
 */
#include "actors/VNEShot.h"

#include "actors/VNEXItem.h"
#include "devices/OruSprite.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"
#include "game/GameRandom.h"

VNEShot::VNEShot(int kind_, OCVector position_, float angle_, float speed)
    : OruBehave(LAYER_ENEMY_SHOT), ONDamager(DAMAGER_ENEMY), kind(kind_), position(position_), angle(angle_) {
    velocity = speed * ocDir(angle);
    // The velocity is already taken from the real heading, so this changes only how the ball is
    // drawn.
    if (kind == ESHOT_BALL) angle = 0.0f;
    cell = kind == ESHOT_BALL ? CELL_ESHOT_BALL : CELL_ESHOT_DIRECTED;
    counter = 0;
    hit = false;
    active = true;
    pos = position;
    radius = 4.0f;
    vel = velocity;
    power = 1;
}

bool VNEShot::Update() {
    if (kind == ESHOT_BALL)
        cell = CELL_ESHOT_BALL + ((counter >> 3) & 1);
    else
        cell = CELL_ESHOT_DIRECTED + ((counter >> 1) & 1);
    counter += 1;
    // The hit comes before the bounds: a stopped shot bursts even just off screen.
    if (hit) {
        new VNEBlast(kind, position, 0.5f * velocity);
        return false;
    }
    if (position.x < -8.0f || position.x > 648.0f || position.y < -8.0f || position.y > 488.0f) return false;
    position += velocity;
    return true;
}

void VNEShot::Draw() { gOruSprite->Put2D(cell, position.x, position.y, angle, 2.0f, 2.0f, 0xFFFFFFFFu); }

void VNEShot::BeginJudge() {
    // Update must have acted on the last sweep's hit by now, since it is cleared here.
    hit = false;
    pos = position;
}

VNEBlast::VNEBlast(int kind_, OCVector position_, OCVector velocity_)
    : OruBehave(LAYER_SHOT), kind(kind_), position(position_), velocity(velocity_) {
    angle = (float(GameRandom::next()) / 16384.0f - 1.0f) * 3.1415927f;
    cell = kind == ESHOT_BALL ? CELL_EBLAST_BALL : CELL_EBLAST_DIRECTED;
    counter = 0;
}

bool VNEBlast::Update() {
    counter += 1;
    // Four cells of six updates each, so the blast lasts 24 updates.
    if (counter >= 6) {
        counter = 0;
        cell += 1;
        int last = (kind == ESHOT_BALL ? CELL_EBLAST_BALL : CELL_EBLAST_DIRECTED) + 3;
        if (cell > last) {
            // With no speed the item stays on the spot during its own burst state.
            const OCVector still(0.0f, 0.0f, 0.0f);
            new VNEXItem(&position, &still);
            return false;
        }
    }
    position += velocity;
    return true;
}

void VNEBlast::Draw() { gOruSprite->Put2D(cell, position.x, position.y, angle, 2.0f, 2.0f, 0xFFFFFFFFu); }

VNEMuzzle::VNEMuzzle(OCVector position_) : OruBehave(LAYER_FRONT), position(position_), cell(CELL_EMUZZLE), counter(0) {}

bool VNEMuzzle::Update() {
    counter += 1;
    if (counter >= 2) {
        counter = 0;
        cell += 1;
        if (cell > CELL_EMUZZLE + 1) return false;
    }
    return true;
}

void VNEMuzzle::Draw() { gOruSprite->Put2D(cell, position.x, position.y, 0.0f, 2.0f, 2.0f, 0xFFFFFFFFu); }

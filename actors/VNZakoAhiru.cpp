/*
 * Drives three enemies that share one routine: the sweep flags a hit, the next Update spends it on
 * hp before moving, and the shooter then fires from the new position. The two walkers push targetX
 * along a route while pos.x eases after it; the hoverer eases toward random targets instead. Each
 * adds itself to zakoCount when built and takes itself off when destroyed, so being shot down and
 * walking off are counted alike.
 */
#include "actors/VNZakoAhiru.h"

#include "actors/VNEnemy.h"
#include "devices/OruSprite.h"
#include "devices/OruWave.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"
#include "game/GameRandom.h"
#include "game/VNWork.h"

#include <cmath>

namespace {

const float kBobStep = 0.2617994f;  // pi / 12

// One step of a walker's route; false once it has walked off the screen.
bool walk(int& route, float& targetX, float x) {
    // Entering from the right, the target runs left past 80, back right past 560, then left for
    // good; 10 to 12 mirror this. The last leg tests x, not targetX, because x lags and the walker
    // may still be on screen when its target is not.
    switch (route) {
    case 0:
        targetX = targetX - 2.0f;
        if (targetX < 80.0f) route = 1;
        break;
    case 1:
        targetX = targetX + 2.0f;
        if (targetX > 560.0f) route = 2;
        break;
    case 2:
        targetX = targetX - 2.0f;
        if (x < -32.0f) return false;
        break;
    case 10:
        targetX = targetX + 2.0f;
        if (targetX > 560.0f) route = 11;
        break;
    case 11:
        targetX = targetX - 2.0f;
        if (targetX < 80.0f) route = 12;
        break;
    case 12:
        targetX = targetX + 2.0f;
        if (x > 672.0f) return false;
        break;
    }
    return true;
}

// x eases toward the route's x; true while moving right.
bool ease(OCVector& pos, float targetX) {
    float d = targetX - pos.x;
    // Behind a target moving 2 px a frame, x settles 62 px back: each step widens the gap to 64,
    // and 1/32 of that is the 2 px it closes.
    pos.x = pos.x + d / 32.0f;
    return d > 0.0f;
}

// One hit point per frame with hits; true when the last one is gone.
bool struck(bool& hit, int& hp) {
    if (!hit) return false;
    hp -= 1;
    hit = false;
    return hp <= 0;
}

void draw(int cell, float x, float y) { gOruSprite->Put2D(cell, x, y, 0.0f, 2.0f, 2.0f, 0xFFFFFFFFu); }

}  // namespace

VNZakoAhiru::VNZakoAhiru(OCVector position) : OruBehave(LAYER_ENEMY), ONDamaged(DAMAGED_ENEMY), VNHanged() {
    VNWork::Instance()->zakoCount += 1;
    pos = position;
    targetX = position.x;
    baseY = position.y;
    // Picks the leg that leads across the screen from the side of entry; exactly 320 counts as
    // left.
    route = position.x > 320.0f ? 0 : 10;
    cell = CELL_AHIRU;
    bobPhase = 0.0f;
    shooter.Set(SHOOTER_AIMED, 64);
    hp = 3;
    hit = false;
    active = true;
}

VNZakoAhiru::~VNZakoAhiru() { VNWork::Instance()->zakoCount -= 1; }

bool VNZakoAhiru::Update() {
    if (struck(hit, hp)) {
        vnEnemyFalls(pos, 0.7f, 8, 3, 100);
        OruWave::owPlay(SE_BOMB);
        return false;
    }
    if (!walk(route, targetX, pos.x)) return false;
    // Twenty-four steps of pi / 12 make one full bob, 2 px to either side of baseY.
    pos.y = baseY + 2.0f * ocSin(bobPhase);
    bobPhase = bobPhase + kBobStep;
    cell = ease(pos, targetX) ? CELL_AHIRU + 1 : CELL_AHIRU;
    shooter.Fire(pos, 0.0f);
    return true;
}

void VNZakoAhiru::Draw() { draw(cell, pos.x, pos.y); }

bool VNZakoAhiru::HitTest(ONDamager* attacker) {
    return vnEnemyHitTest(attacker, pos, 32.0f, hit);
}

VNZakoAhiru2::VNZakoAhiru2(OCVector position) : OruBehave(LAYER_ENEMY), ONDamaged(DAMAGED_ENEMY), VNHanged() {
    VNWork* w = VNWork::Instance();
    w->zakoCount += 1;
    pos = position;
    targetX = position.x;
    baseY = position.y;
    route = position.x > 320.0f ? 0 : 10;
    groundY = position.y;
    jumpState = 0;
    bobTimer = 0;
    vy = 0.0f;
    // Deeper down the jumpers come in other colours.
    cellLeft = w->depth > 200 ? CELL_AHIRU2 + 4 : w->depth > 100 ? CELL_AHIRU2 + 2 : CELL_AHIRU2;
    cellRight = cellLeft + 1;
    cell = cellLeft;
    bobPhase = 0.0f;
    shooter.Set(SHOOTER_AIMED, 64);
    hp = 3;
    hit = false;
    active = true;
}

VNZakoAhiru2::~VNZakoAhiru2() { VNWork::Instance()->zakoCount -= 1; }

bool VNZakoAhiru2::Update() {
    if (struck(hit, hp)) {
        vnEnemyFalls(pos, 0.7f, 8, 3, 150);
        OruWave::owPlay(SE_BOMB);
        return false;
    }
    if (!walk(route, targetX, pos.x)) return false;
    if (jumpState == 0) {
        pos.y = baseY + 2.0f * ocSin(bobPhase);
        bobPhase = bobPhase + kBobStep;
        bobTimer += 1;
        // After 180 bobbing frames it jumps: at 10 px a frame, losing 0.2 each time, it climbs 255
        // px in 50 frames and takes about as long to come down. Walking goes on meanwhile.
        if (bobTimer >= 180) {
            vy = -10.0f;
            jumpState = 1;
        }
    } else {
        pos.y = pos.y + vy;
        vy = vy + 0.2f;
        // Landing needs no snap to the ground, since the next bobbing frame sets y from baseY
        // again.
        if (pos.y > groundY) {
            bobTimer = 0;
            jumpState = 0;
        }
    }
    cell = ease(pos, targetX) ? cellRight : cellLeft;
    shooter.Fire(pos, 0.0f);
    return true;
}

void VNZakoAhiru2::Draw() { draw(cell, pos.x, pos.y); }

bool VNZakoAhiru2::HitTest(ONDamager* attacker) {
    return vnEnemyHitTest(attacker, pos, 32.0f, hit);
}

VNZakoSaru::VNZakoSaru(float x) : OruBehave(LAYER_ENEMY), ONDamaged(DAMAGED_ENEMY), VNHanged() {
    VNWork::Instance()->zakoCount += 1;
    pos = OCVector(x, -64.0f, 0.0f);
    target = pos;
    target.y = 200.0f + 120.0f * (float(GameRandom::next()) / 32768.0f);
    phase = 0;
    timer = 0;
    cell = CELL_SARU;
    cellLower = CELL_SARU_LOWER;
    lowerTimer = 0;
    shooter.Stop();
    hp = 4;
    hit = false;
    active = true;
}

VNZakoSaru::~VNZakoSaru() { VNWork::Instance()->zakoCount -= 1; }

bool VNZakoSaru::Update() {
    if (struck(hit, hp)) {
        vnEnemyFalls(pos, 1.0f, 8, 3, 200);
        OruWave::owPlay(SE_BOMB);
        return false;
    }
    timer += 1;
    // Acts every 160 frames, by turns setting a ring and picking a new target, so the target
    // changes every 320 frames.
    if (timer >= 160) {
        if (phase == 0) {
            shooter.Set(SHOOTER_RING, 0);
            phase = 1;
        } else {
            // y takes the first draw and x the second; swapping them would change where a given
            // random sequence leads. Draws of 16384 give the middle of the area, (320, 224).
            float ty = 128.0f + 192.0f * (float(GameRandom::next()) / 32768.0f);
            float tx = 320.0f + 192.0f * (float(GameRandom::next()) / 16384.0f - 1.0f);
            target = OCVector(tx, ty, 0.0f);
            phase = 0;
        }
        timer = 0;
    }
    // Closing 1/64 of the gap a frame covers about nine tenths of it in 160 frames, so it has
    // nearly arrived when the ring is set.
    pos.x = pos.x + (target.x - pos.x) / 64.0f;
    pos.y = pos.y + (target.y - pos.y) / 64.0f;
    pos.z = pos.z + (target.z - pos.z) / 64.0f;
    shooter.Fire(pos, 0.0f);
    cell = VNWork::Instance()->playerPos.x >= pos.x ? CELL_SARU + 1 : CELL_SARU;
    lowerTimer += 1;
    // Six cells at two frames each make a loop of 12 frames.
    if (lowerTimer >= 2) {
        cellLower += 1;
        lowerTimer = 0;
        if (cellLower > CELL_SARU_LOWER + 5) cellLower = CELL_SARU_LOWER;
    }
    return true;
}

void VNZakoSaru::Draw() {
    draw(cellLower, pos.x, pos.y + 36.0f);
    draw(cell, pos.x, pos.y);
}

bool VNZakoSaru::HitTest(ONDamager* attacker) {
    return vnEnemyHitTest(attacker, pos, 32.0f, hit);
}

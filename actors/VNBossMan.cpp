/*
 * Runs the boss and the bits circling it, tied together by one grip that each bit holds with
 * osTake, so it outlives the boss. HitTest only notes a hit and the next Update takes off the hit
 * point, so several hits in one sweep cost one. The boss rises, waits and then fights, and the
 * fight flag it sets in the grip wakes the bits. Each bit adds 16 to the shared hit points when
 * made and takes them back when it falls.
 */
#include "actors/VNBossMan.h"

#include "actors/VNEnemy.h"
#include "devices/OruSprite.h"
#include "devices/OruWave.h"
#include "devices/VNAssets.h"
#include "game/GameDefs.h"
#include "game/GameRandom.h"
#include "game/VNWork.h"

#include <algorithm>
#include <cmath>

namespace {
const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;
}  // namespace

VNBossMan::VNBossMan() : OruBehave(LAYER_ENEMY), ONDamaged(DAMAGED_ENEMY), VNHanged() {
    VNWork::Instance()->bossCount += 1;
    grip = new VNBossManGrip();
    grip->fight = false;
    grip->pos = OCVector(320.0f, 960.0f, 0.0f);  // below the screen
    target = grip->pos;
    angle = 0.0f;
    direction = float(GameRandom::next()) / 16384.0f - 1.0f >= 0.0f ? 1.0f : -1.0f;
    radius = 232.0f;
    halfRange = 400.0f;
    state = BOSS_RISE;
    wait = 0;
    cell = CELL_BOSS;
    shooter.Stop();
    // Set before SpawnBits, because each bit adds its 16 to this: three bits make 32 + 48 = 80.
    grip->hp = 32;
    hit = false;
    active = false;
    SpawnBits();
}

VNBossMan::~VNBossMan() {
    osRelease(grip);
    VNWork::Instance()->bossCount -= 1;
}

void VNBossMan::SpawnBits() {
    // Integer division first: depth 20 gives 20 / 8 = 2, so 7 bits, placed as a ring of 5 and a
    // ring of 2.
    int n = std::min(VNWork::Instance()->depth / 8 * 2 + 3, 64);
    float r = 48.0f;
    float s = 1.0f;
    int k = 5;
    while (n > 0) {
        int m = std::min(k, n);
        float a = kPi * (float(GameRandom::next()) / 16384.0f - 1.0f);
        float step = kTwoPi / float(m);
        for (int i = 0; i < m; ++i) {
            new VNBossBit(grip, a, s * kPi / 320.0f, r);
            a = a + step;
        }
        r = r + 48.0f;
        n -= k;
        k += 5;
        // Neighbouring rings turn opposite ways.
        s = -s;
    }
}

bool VNBossMan::Update() {
    if (hit) {
        grip->hp -= 1;
        hit = false;
        if (grip->hp <= 0) {
            vnEnemyFalls(grip->pos, 2.0f, 8, 16, 10000);
            OruWave::owPlay(SE_BOMB2);
            return false;
        }
    }
    switch (state) {
    case BOSS_RISE:
        // From 400 it takes 241 updates to fall below 160; by then the clamp holds the target at y
        // 399 instead of 472 on the circle.
        halfRange = halfRange - 1.0f;
        if (halfRange < 160.0f) {
            wait = 120;
            state = BOSS_WAIT;
        }
        break;
    case BOSS_WAIT:
        wait -= 1;
        if (wait <= 0) {
            active = true;
            grip->fight = true;
            // A timer of 0 lets the first wall go off in the Fire call of this same update.
            shooter.Set(SHOOTER_WALL, 0);
            state = BOSS_FIGHT;
        }
        break;
    case BOSS_FIGHT:
        angle = angle + direction * 0.0052359882f;
        break;
    }
    float tx = 320.0f - ocMul(std::sin(double(angle)), radius);
    if (tx < 120.0f) tx = 120.0f;
    if (tx > 520.0f) tx = 520.0f;
    float ty = 240.0f + ocMul(std::cos(double(angle)), radius);
    if (ty < 240.0f - halfRange) ty = 240.0f - halfRange;
    if (ty > 240.0f + halfRange) ty = 240.0f + halfRange;
    target = OCVector(tx, ty, 0.0f);
    OCVector& p = grip->pos;
    // Each update covers a sixteenth of the gap, so the boss glides even where the clamps bend the
    // orbit.
    p.x = p.x + (target.x - p.x) / 16.0f;
    p.y = p.y + (target.y - p.y) / 16.0f;
    p.z = p.z + (target.z - p.z) / 16.0f;
    shooter.Fire(grip->pos, 0.0f);
    return true;
}

void VNBossMan::Draw() { gOruSprite->Put2D(cell, grip->pos.x, grip->pos.y, 0.0f, 2.0f, 2.0f, 0xFFFFFFFFu); }

bool VNBossMan::HitTest(ONDamager* attacker) { return vnEnemyHitTest(attacker, grip->pos, 48.0f, hit); }

const OCVector* VNBossMan::GetPosition() { return &grip->pos; }

VNBossBit::VNBossBit(VNBossManGrip* grip_, float angle_, float speed_, float radius_)
    : OruBehave(LAYER_BOSS_BIT), ONDamaged(DAMAGED_ENEMY), VNHanged() {
    grip = grip_;
    osTake(grip);
    grip->hp += 16;
    angle = angle_;
    speed = speed_;
    radius = radius_;
    pos = grip->pos + radius * ocDir(angle);
    state = BIT_WAIT;
    cell = CELL_BOSS_BIT;
    shooter.Stop();
    hp = 16;
    hit = false;
    active = false;
}

VNBossBit::~VNBossBit() { osRelease(grip); }

void VNBossBit::Falls() {
    vnEnemyFalls(pos, 0.7f, 3, 2, 500);
    // Once the shared total is at or below zero this only lowers it, so the remaining bits still
    // see the end.
    grip->hp -= 16;
}

bool VNBossBit::Update() {
    if (hit) {
        hp -= 1;
        hit = false;
        if (hp <= 0) {
            Falls();
            OruWave::owPlay(SE_BOMB);
            return false;
        }
    }
    // The formation's hit points ran out: every bit ends, silently.
    if (grip->hp <= 0) {
        Falls();
        return false;
    }
    if (state == BIT_WAIT && grip->fight) {
        shooter.Set(SHOOTER_SINGLE, 0);
        active = true;
        state = BIT_FIGHT;
    }
    angle = angle + speed;
    pos = grip->pos + radius * ocDir(angle);
    // The muzzle lies 32 beyond the bit, so a bit on the 48 ring fires from 80 away from the boss.
    OCVector m = OCVector::Transform(OCVector(0.0f, 32.0f, 0.0f), OCMatrix::RotateZ(angle)) + pos;
    shooter.Fire(m, angle);
    return true;
}

void VNBossBit::Draw() { gOruSprite->Put2D(cell, pos.x, pos.y, angle, 2.0f, 2.0f, 0xFFFFFFFFu); }

bool VNBossBit::HitTest(ONDamager* attacker) { return vnEnemyHitTest(attacker, pos, 32.0f, hit); }

// The boss that comes after every eight waves, and the rings of bits that
// orbit it. Boss and bits share one grip: its position, the hit points of
// the whole formation and the flag that the fight has begun.
#pragma once

#include "actors/VNEShooter.h"
#include "actors/VNHanged.h"
#include "engine/ONDamage.h"
#include "engine/OruBehave.h"
#include "engine/OruScratch.h"

enum { BOSS_RISE = 0, BOSS_WAIT = 1, BOSS_FIGHT = 2 };
enum { BIT_WAIT = 0, BIT_FIGHT = 1 };

class VNBossManGrip : public OruScratch {
public:
    VNBossManGrip() : pos(0.0f, 0.0f, 0.0f), hp(0), fight(false) {}

    OCVector pos;  // the boss; the bits orbit it
    int hp;        // shared by the boss and its bits
    bool fight;
};

class VNBossMan : public OruBehave, public ONDamaged, public VNHanged {
public:
    // Draws one value for the sense of the orbit, then one per ring of bits.
    VNBossMan();
    ~VNBossMan() override;
    bool Update() override;
    void Draw() override;
    void BeginJudge() override { hit = false; }
    void EndJudge() override {}
    bool HitTest(ONDamager* attacker) override;
    const OCVector* GetPosition() override;
    float GetRadius() override { return 32.0f; }

    void SpawnBits();

    VNBossManGrip* grip;
    OCVector target;  // the clamped orbit point the grip eases toward
    float angle;
    float direction;  // +1 or -1
    float radius;
    float halfRange;  // how far the target may lie from y 240; shrinks while rising
    int state;
    int wait;
    int cell;
    VNEShooter shooter;
    bool hit;
};

class VNBossBit : public OruBehave, public ONDamaged, public VNHanged {
public:
    VNBossBit(VNBossManGrip* grip, float angle, float speed, float radius);
    ~VNBossBit() override;
    bool Update() override;
    void Draw() override;
    void BeginJudge() override { hit = false; }
    void EndJudge() override {}
    bool HitTest(ONDamager* attacker) override;
    const OCVector* GetPosition() override { return &pos; }
    float GetRadius() override { return 16.0f; }

    VNBossManGrip* grip;
    float angle;  // about the grip; also where it fires
    float speed;
    float radius;
    OCVector pos;
    int state;
    int cell;
    VNEShooter shooter;
    int hp;  // its own; the grip's hit points end it too
    bool hit;

private:
    // Explosion, items, points and the shared hit points it takes back.
    void Falls();
};

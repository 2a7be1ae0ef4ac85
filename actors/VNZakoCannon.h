// A turret placed in a pin row: rises with the shaft, turns its barrel to
// the heroine and fires fans; destroyed, it stays as a blinking hook point.
#pragma once

#include "actors/VNEShooter.h"
#include "actors/VNHanged.h"
#include "engine/ONDamage.h"
#include "engine/OruBehave.h"

enum { CANNON_ARMED = 0, CANNON_WRECK = 1 };

class VNZakoCannon : public OruBehave, public ONDamaged, public VNHanged {
public:
    explicit VNZakoCannon(const OCVector* position);
    bool Update() override;
    void Draw() override;
    void BeginJudge() override { hit = false; }
    void EndJudge() override {}
    bool HitTest(ONDamager* attacker) override;
    const OCVector* GetPosition() override { return &pos; }
    float GetRadius() override { return 16.0f; }

    OCVector pos;
    float angle;  // the barrel points along (-sin, cos): pi is up
    int state;
    int cell;
    int blink;
    VNEShooter shooter;
    int hp;
    bool hit;
};

// The small enemies that waves bring in: a walker pacing the bottom of the
// screen, a walker that also jumps, and a hoverer that fires rings. They
// hurt only with their shots and keep the record's live count.
#pragma once

#include "actors/VNEShooter.h"
#include "actors/VNHanged.h"
#include "engine/ONDamage.h"
#include "engine/OruBehave.h"

class VNZakoAhiru : public OruBehave, public ONDamaged, public VNHanged {
public:
    explicit VNZakoAhiru(OCVector position);
    ~VNZakoAhiru() override;
    bool Update() override;
    void Draw() override;
    void BeginJudge() override { hit = false; }
    void EndJudge() override {}
    bool HitTest(ONDamager* attacker) override;
    const OCVector* GetPosition() override { return &pos; }
    float GetRadius() override { return 16.0f; }

    OCVector pos;
    float targetX;  // walked 2 px a frame along the route; x eases after it
    float baseY;
    int route;  // 0, 1, 2 entering from the right; 10, 11, 12 from the left
    int cell;
    float bobPhase;
    VNEShooter shooter;
    int hp;
    bool hit;
};

class VNZakoAhiru2 : public OruBehave, public ONDamaged, public VNHanged {
public:
    explicit VNZakoAhiru2(OCVector position);
    ~VNZakoAhiru2() override;
    bool Update() override;
    void Draw() override;
    void BeginJudge() override { hit = false; }
    void EndJudge() override {}
    bool HitTest(ONDamager* attacker) override;
    const OCVector* GetPosition() override { return &pos; }
    float GetRadius() override { return 16.0f; }

    OCVector pos;
    float targetX;
    float baseY;
    float groundY;  // a jump ends once y passes below this
    int jumpState;  // 0 bobbing, 1 jumping
    int bobTimer;   // bobbing frames since the last landing
    float vy;
    int route;
    int cellLeft;
    int cellRight;
    int cell;
    float bobPhase;
    VNEShooter shooter;
    int hp;
    bool hit;
};

class VNZakoSaru : public OruBehave, public ONDamaged, public VNHanged {
public:
    // Enters above the screen at x; one random draw for its first target.
    explicit VNZakoSaru(float x);
    ~VNZakoSaru() override;
    bool Update() override;
    void Draw() override;
    void BeginJudge() override { hit = false; }
    void EndJudge() override {}
    bool HitTest(ONDamager* attacker) override;
    const OCVector* GetPosition() override { return &pos; }
    float GetRadius() override { return 16.0f; }

    OCVector pos;
    OCVector target;
    int phase;  // 0: the next action is a ring, 1: a new target
    int timer;  // frames since the last action
    int cell;
    int cellLower;
    int lowerTimer;
    VNEShooter shooter;
    int hp;
    bool hit;
};

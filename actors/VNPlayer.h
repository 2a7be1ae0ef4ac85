// The heroine: falls, steers, kicks off the walls, fires the wire, hangs and
// swings on it, pushes herself with her gun while hanging, and loses lives.
#pragma once

#include "actors/VNPlayerGrip.h"
#include "engine/ONDamage.h"
#include "engine/OruBehave.h"

enum { PLAYER_FREE = 0, PLAYER_HANG = 1, PLAYER_HIT = 2, PLAYER_FALL = 3, PLAYER_GAMEOVER = 4 };

class VNPlayer : public OruBehave, public ONDamaged {
public:
    VNPlayer();
    ~VNPlayer() override;
    bool Update() override;
    void PostUpdate() override;
    void Draw() override;
    void BeginJudge() override { hit = false; }
    void EndJudge() override {}
    bool HitTest(ONDamager* attacker) override;

    void UpdateHand(OCVector& out);
    void UpdatePose();
    void UpdateArm();
    void UpdateHair();

    void StateFree();
    void StateHang();
    void StateHit();
    void StateFall();
    void StateGameOver();

    // Angles of the four direction bits of the input word, (word >> 8) & 15.
    static const float dirAngle[16];

    VNPlayerGrip* grip;
    VNChainGrip* handGrip;
    VNChainGrip* linkPoint;  // the link next to the hand, of the anchor fired last
    OCVector pos;
    OCVector vel;
    float angle;
    float angVel;
    int facing;  // 0 left, 1 right
    int lastFacing;
    bool gravity;
    int state;
    int lastState;
    int step;
    int wait;
    bool alive;
    int bodyCell;
    int armCell;
    int hairCell;
    int animCount;
    int bounceTime;
    int kickTime;
    int damageTime;
    int shotWait;
    int fireTime;
    int muzzleCount;
    float aimAngle;
    float armAngle;
    OCVector hairOffset;
    OCVector hairPos;
    float hairAngle;
    float hairAngVel;
    bool hit;
    int invincible;

private:
    // Leaves the sweep until invincibility runs out, and moves on to `next`.
    void Struck(int next);
};

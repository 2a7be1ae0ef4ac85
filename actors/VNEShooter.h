// An enemy's fire pattern: turns one Fire call per frame into volleys of
// enemy shots with muzzle flashes. Lives inside its owner; no game object.
#pragma once

#include "engine/OCVector.h"

enum { SHOOTER_OFF = 0, SHOOTER_FAN = 1, SHOOTER_AIMED = 2, SHOOTER_SINGLE = 3, SHOOTER_RING = 4, SHOOTER_WALL = 5 };

class VNEShooter {
public:
    // Off; the level comes from the depth now and stays.
    VNEShooter();
    ~VNEShooter() {}

    void Set(int pattern, int timer);
    void Stop() { pattern = SHOOTER_OFF; }
    // One step of the pattern from the muzzle point m; only the fan and the
    // single shot use the heading.
    void Fire(OCVector m, float angle);

    int pattern;
    int phase;  // 0 ready to fire, 1 resting
    int timer;
    int count;  // aimed shots since Set
    int level;

private:
    // One frame of the rest; the call after its end fires.
    void Rest();
    // The start delay or gap: counts down, true when it has run out.
    bool Due();
    void ShootFan(OCVector m, float angle);
    void ShootAimed(OCVector m);
    void ShootSingle(OCVector m, float angle);
    void ShootRing(OCVector m);
    void ShootWall(OCVector m);
};

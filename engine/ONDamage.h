// Collision roles and the groups they join: damagers hurt, damaged objects
// can be hurt. Each group is an intrusive list, newest first.
#pragma once

#include "engine/OCVector.h"

enum { DAMAGER_PLAYER = 0, DAMAGER_ENEMY = 1, DAMAGER_GROUP_COUNT = 2 };
enum { DAMAGED_PLAYER = 0, DAMAGED_ENEMY = 1, DAMAGED_OTHER = 2, DAMAGED_GROUP_COUNT = 3 };

class ONDamager {
public:
    explicit ONDamager(int group);
    virtual ~ONDamager();
    ONDamager(const ONDamager&) = delete;
    ONDamager& operator=(const ONDamager&) = delete;

    virtual void BeginJudge() = 0;
    virtual void EndJudge() = 0;
    // A damaged object reported a hit by this damager.
    virtual void OnHit() = 0;

    static void ClearLists();

    int group;
    bool active;
    OCVector pos;
    float radius;
    OCVector vel;
    int power;
    ONDamager* prev;
    ONDamager* next;

    static ONDamager* groupHead[DAMAGER_GROUP_COUNT];
};

class ONDamaged {
public:
    explicit ONDamaged(int group);
    virtual ~ONDamaged();
    ONDamaged(const ONDamaged&) = delete;
    ONDamaged& operator=(const ONDamaged&) = delete;

    virtual void BeginJudge() = 0;
    virtual void EndJudge() = 0;
    // true reports a hit by `attacker`.
    virtual bool HitTest(ONDamager* attacker) = 0;

    static void ClearLists();

    int group;
    bool active;
    ONDamaged* prev;
    ONDamaged* next;

    static ONDamaged* groupHead[DAMAGED_GROUP_COUNT];
};

// The circle test every HitTest uses: hit when the squared distance is below
// the square of the summed radii.
inline bool onCirclesMeet(const OCVector& a, float ra, const OCVector& b, float rb) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    float r = ra + rb;
    return dx * dx + dy * dy < r * r;
}

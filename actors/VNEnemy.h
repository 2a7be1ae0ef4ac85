// What the enemies share: the hit test against an attacker and the steps
// of a death before its sound.
#pragma once

#include "actors/VNBomb.h"
#include "actors/VNEXItem.h"
#include "engine/ONDamage.h"
#include "game/VNWork.h"

// A hit, noted in `hit`, when the attacker lies nearer than its radius plus
// `reach` (squared distance over all three components, strictly).
inline bool vnEnemyHitTest(const ONDamager* attacker, const OCVector& at, float reach, bool& hit) {
    OCVector d = attacker->pos - at;
    float r = attacker->radius + reach;
    if (!(r * r > ocDot(d, d))) return false;
    hit = true;
    return true;
}

// An explosion, then the items, then the points; the caller adds the sound.
inline void vnEnemyFalls(const OCVector& at, float size, int pieces, int items, int points) {
    Explode(at, size, pieces);
    DropEXItems(&at, items);
    VNWork::Instance()->AddScore(points);
}

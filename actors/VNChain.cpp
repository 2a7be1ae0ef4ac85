/*
 * Treats a link as a point with a velocity. Each Relax call pulls it toward the chosen neighbours,
 * then adds gravity and damping and moves it. The pull, gravity, damping and motion all scale with
 * k, so a caller can split a frame into several smaller passes.
 */
#include "actors/VNChain.h"

#include "devices/OruSprite.h"
#include "devices/VNAssets.h"

#include <cmath>

VNChain::VNChain(VNPlayerGrip* grip_, const OCVector* start)
    : ONDamaged(DAMAGED_PLAYER), grip(grip_), anchorSide(nullptr), point(nullptr), handSide(nullptr) {
    osTake(grip);
    point = new VNChainGrip();
    point->point = *start;
    vel = OCVector(0, 0, 0);
    active = true;
}

VNChain::~VNChain() {
    osRelease(handSide);
    osRelease(anchorSide);
    osRelease(point);
    osRelease(grip);
}

void VNChain::Pull(const VNChainGrip* side, float rest, float k) {
    OCVector d = side->point - point->point;
    float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A rope pulls but never pushes; at zero length there is nothing to normalise.
    if (!(length > rest)) return;
    OCVector n = OCVector::Normalize(d);
    float s = (length - rest) * k;
    // At length 10, rest 4 and k 0.25 the point moves 1.5 toward the neighbour.
    point->point += s * n;
    // Takes away 2k of the speed along the rope, half of it at k 0.25, and leaves sideways motion
    // alone.
    float c = ocDot(vel, n) * -2.0f * k;
    vel += c * n;
}

void VNChain::Relax(float rest, float k, bool toAnchor, bool toHand) {
    if (anchorSide && toAnchor) Pull(anchorSide, rest, k);
    if (handSide && toHand) Pull(handSide, rest, k);
    vel += (k / 32.0f) * OCVector(0, 1, 0);
    vel -= vel * (k / 256.0f);
    point->point += k * vel;
}

void VNChain::Draw() { gOruSprite->Put2D(CELL_CHAIN, point->point.x, point->point.y, 0.0f, 2.0f, 2.0f, 0xFFFFFFFFu); }

bool VNChain::HitTest(ONDamager* attacker) {
    OCVector d = attacker->pos - point->point;
    float distance2 = d.x * d.x + d.y * d.y + d.z * d.z;
    float r = attacker->radius + 28.0f;
    return r * r > distance2;
}

// One link of the heroine's wire: a point tied by pull-only ropes to its
// neighbours toward the anchor and toward the hand. Links stop enemy shots.
#pragma once

#include "actors/VNPlayerGrip.h"
#include "engine/ONDamage.h"

class VNChain : public ONDamaged {
public:
    VNChain(VNPlayerGrip* grip, const OCVector* start);
    ~VNChain() override;

    // One relaxation step; k is the step's share of a frame.
    void Relax(float rest, float k, bool toAnchor, bool toHand);
    void Draw();

    void BeginJudge() override {}
    void EndJudge() override {}
    bool HitTest(ONDamager* attacker) override;

    VNPlayerGrip* grip;
    VNChainGrip* anchorSide;  // set by the anchor
    VNChainGrip* point;
    VNChainGrip* handSide;  // set by the anchor
    OCVector vel;

private:
    void Pull(const VNChainGrip* side, float rest, float k);
};

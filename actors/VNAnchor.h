// The head of the heroine's wire: flies, hooks what comes within reach,
// holds on until she lets go or the target is gone, then is pulled back to
// the hand. It owns and moves the six links strung behind it.
#pragma once

#include "actors/VNChain.h"
#include "actors/VNPlayerGrip.h"
#include "engine/OruBehave.h"

enum { ANCHOR_FLY = 0, ANCHOR_HOOKED = 1, ANCHOR_RETRACT = 2 };
enum { ANCHOR_LINKS = 6 };

class VNAnchor : public OruBehave {
public:
    VNAnchor(VNPlayerGrip* grip, const OCVector* start, float angle, VNChainGrip* hand);
    ~VNAnchor() override;
    bool Update() override;
    void Draw() override;

    void StateFly();
    void StateHooked();
    void StateRetract();
    void UpdateTail();
    void BuildChain(VNChainGrip* hand);

    VNPlayerGrip* grip;
    VNChainGrip* tail;
    VNChainGrip* firstPoint;  // link 0's point
    VNChainGrip* lastPoint;   // link 5's point, next to the hand
    OCVector pos;
    OCVector vel;
    float angle;
    float angVel;
    int state;
    bool alive;
    int cell;
    int blink;
    int hookedId;
    float restLength;
    VNChain** links;  // link 0 next to the anchor, link 5 next to the hand

private:
    void RelaxPasses(int passes, float k, bool toAnchor, bool toHand);
    void LetGo();
    // Turns the anchor so that its back points along d (a unit vector).
    void Align(const OCVector& d);
};

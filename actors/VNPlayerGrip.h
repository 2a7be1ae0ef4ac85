// The small shared objects through which the heroine and her wire reach each
// other's state: one player grip, and a point grip for each shared position
// (the hand, the anchor's tail, every link). Each holder keeps a reference.
#pragma once

#include "engine/OCVector.h"
#include "engine/OruScratch.h"

// What the wire is doing, as the player sees it.
enum { WIRE_IDLE = 0, WIRE_FLY = 1, WIRE_HOOKED = 2, WIRE_RETRACT = 3 };

class VNPlayerGrip : public OruScratch {
public:
    VNPlayerGrip();
    ~VNPlayerGrip() override;

    OCVector hand;    // posted by the player every frame
    bool release;     // the player asks the anchor to let go
    OCVector anchor;  // posted by the anchor every frame
    float maxLength;  // rope limit, set by the anchor
    int wire;         // written by the anchor only
};

class VNChainGrip : public OruScratch {
public:
    VNChainGrip();
    ~VNChainGrip() override;

    OCVector point;
};

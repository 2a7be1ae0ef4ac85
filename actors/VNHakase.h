// The companion: paces beneath the heroine and serves as her trampoline.
#pragma once

#include "engine/OCVector.h"
#include "engine/OruBehave.h"

class VNHakase : public OruBehave {
public:
    explicit VNHakase(const OCVector* position);
    bool Update() override;
    void Draw() override;

    OCVector pos;
    OCVector vel;
    float baseY;
    float phase;
    float targetX;
    int right;
    int cell;
    int frames;
};

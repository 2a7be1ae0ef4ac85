// One rising sprite of the scenery: a wall piece or half a cloud.
#pragma once

#include "engine/OCVector.h"
#include "engine/OruBehave.h"

class VNBGScroll : public OruBehave {
public:
    VNBGScroll(int cell, float x, float y, float rise, float scale, float alpha, float fade, int layer);
    bool Update() override;
    void Draw() override;

    OCVector pos;
    float rise;
    float scale;
    int cell;
    float alpha;
    float fade;
};

// Where something falls into the bottom surface: a short splash that stays put.
#pragma once

#include "engine/OCVector.h"
#include "engine/OruBehave.h"

class VNSplash : public OruBehave {
public:
    // Drawn raised above the given surface point by 11 times the scale.
    VNSplash(OCVector position, float scale);
    bool Update() override;
    void Draw() override;

    OCVector position;
    float scale;
    int cell;
    int counter;
};

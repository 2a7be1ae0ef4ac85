// A blinking hook point that rises with the shaft.
#pragma once

#include "actors/VNHanged.h"
#include "engine/OruBehave.h"

class VNPin : public OruBehave, public VNHanged {
public:
    explicit VNPin(const OCVector* position);
    bool Update() override;
    void Draw() override;
    const OCVector* GetPosition() override { return &pos; }
    float GetRadius() override { return 16.0f; }

    OCVector pos;
    int cell;
    int blink;
};

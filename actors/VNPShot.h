// The heroine's bullets, and the spark a bullet leaves where it strikes.
#pragma once

#include "engine/ONDamage.h"
#include "engine/OruBehave.h"

class VNPShot : public OruBehave, public ONDamager {
public:
    VNPShot(OCVector position, float angle);
    bool Update() override;
    void Draw() override;
    void BeginJudge() override;
    void EndJudge() override {}
    void OnHit() override { hit = true; }

    OCVector position;
    float angle;
    OCVector velocity;
    bool hit;  // from the sweep, acted on in the next update
};

class VNPBlast : public OruBehave {
public:
    VNPBlast(OCVector position, float angle);
    bool Update() override;
    void Draw() override;

    OCVector position;
    float angle;
    OCVector velocity;
    int cell;
    int counter;
};

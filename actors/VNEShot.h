// Enemy bullets, the burst a stopped bullet becomes (and then an EX item),
// and the flash at an enemy's muzzle. None of them moves with the scroll.
#pragma once

#include "engine/ONDamage.h"
#include "engine/OruBehave.h"

enum { ESHOT_BALL = 0, ESHOT_DIRECTED = 1 };

class VNEShot : public OruBehave, public ONDamager {
public:
    VNEShot(int kind, OCVector position, float angle, float speed);
    bool Update() override;
    void Draw() override;
    void BeginJudge() override;
    void EndJudge() override {}
    void OnHit() override { hit = true; }

    int kind;
    OCVector position;
    float angle;  // drawing angle: 0 for a ball, whatever its heading
    OCVector velocity;
    int cell;
    int counter;
    bool hit;  // from the sweep, acted on in the next update
};

class VNEBlast : public OruBehave {
public:
    // One random draw, for the drawing angle.
    VNEBlast(int kind, OCVector position, OCVector velocity);
    bool Update() override;
    void Draw() override;

    int kind;
    OCVector position;
    OCVector velocity;
    float angle;
    int cell;
    int counter;
};

class VNEMuzzle : public OruBehave {
public:
    explicit VNEMuzzle(OCVector position);
    bool Update() override;
    void Draw() override;

    OCVector position;
    int cell;
    int counter;
};

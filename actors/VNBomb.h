// Explosions: a centre puff, a ring of puffs that start one after another,
// and twice as many fragments that fall, bounce off the walls and splash.
#pragma once

#include "engine/OCVector.h"
#include "engine/OruBehave.h"

// count 1 or more; draws 2 + 17 * count random values.
void Explode(OCVector position, float size, int count);

class VNBomb : public OruBehave {
public:
    // start counter 0 or below: the puff shows from that many updates on.
    VNBomb(OCVector position, OCVector velocity, float angle, float scale, int startCounter);
    bool Update() override;
    void Draw() override;

    OCVector position;
    OCVector velocity;
    float angle;
    float scale;
    int started;
    int cell;
    int counter;
};

class VNFragment : public OruBehave {
public:
    // Draws three random values for its rotation and spin.
    VNFragment(OCVector position, OCVector velocity, float scale);
    bool Update() override;
    void Draw() override;

    OCVector position;
    OCVector velocity;
    float rotation;
    float spin;
    float scale;
    int cell;
};

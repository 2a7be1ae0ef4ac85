// EX items: pickups that count toward extra lives. They fly out, rise with
// the shaft until the heroine lets go of her wire, then home in on her.
#pragma once

#include "engine/OCVector.h"
#include "engine/OruBehave.h"

enum { EXITEM_BURST = 0, EXITEM_RISE = 1, EXITEM_HOME = 2 };

class VNEXItem : public OruBehave {
public:
    // One random draw, for the cell.
    VNEXItem(const OCVector* position, const OCVector* velocity);
    bool Update() override;
    void Draw() override;

    OCVector pos;
    OCVector vel;  // used during the burst only
    int state;
    int burst;  // burst frames moved so far
    bool collectible;
    int cell;
    float phase;
    float scale;
};

// max(depth / 24, 1) * count items in rings of 8, 16, 24 ... around p;
// one draw per ring and one per item.
void DropEXItems(const OCVector* p, int count);

// The opening: four picture panels fade in over the opening tune, then out.
#pragma once

#include "engine/OruEngine.h"

enum { OPENING_DELAY = 0, OPENING_FADE_IN = 1, OPENING_HOLD = 2, OPENING_FADE_OUT = 3, OPENING_END = 4 };

class EngineOpening : public VNEngine {
public:
    struct Panel {
        int cell;
        float x;
        float y;
        float alpha;
    };

    EngineOpening();
    ~EngineOpening() override;
    void Update() override;
    void PostUpdate() override {}
    void Collide() override {}
    void Draw() override;

    int state;
    int timer;
    Panel panels[4];
    int current;
};

// The title: picture zooming in, logo fading in and bobbing, a blinking prompt.
#pragma once

#include "engine/OruEngine.h"

enum { TITLE_WAIT = 0, TITLE_START = 1 };

class EngineTitle : public VNEngine {
public:
    EngineTitle();
    ~EngineTitle() override = default;
    void Update() override;
    void PostUpdate() override {}
    void Collide() override {}
    void Draw() override;

    int state;
    int counter;
    float logoAlpha;
    float bobPhase;
    float zoom;
};

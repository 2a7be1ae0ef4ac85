#pragma once

#include "engine/OruEngine.h"

class EngineTitle : public VNEngine {
public:
    EngineTitle();
    ~EngineTitle() override;
    void Update() override;
    void PostUpdate() override;
    void Collide() override;
    void Draw() override;
};

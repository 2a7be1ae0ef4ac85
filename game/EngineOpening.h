#pragma once

#include "engine/OruEngine.h"

class EngineOpening : public VNEngine {
public:
    EngineOpening();
    ~EngineOpening() override;
    void Update() override;
    void PostUpdate() override;
    void Collide() override;
    void Draw() override;
};

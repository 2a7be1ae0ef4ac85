#pragma once

#include "engine/OruEngine.h"

class EngineGame : public VNEngine {
public:
    EngineGame();
    ~EngineGame() override;
    void Update() override;
    void PostUpdate() override;
    void Collide() override;
    void Draw() override;
};

// The game's scene factory: 0 opening, 1 title, 2 game.
#pragma once

#include "engine/OruEngine.h"

class VNCreator : public OECreator {
public:
    OruEngine* Create(int sceneId) override;
    virtual ~VNCreator() {}
};

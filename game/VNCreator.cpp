/*
 * Allocates the scene object for a scene number; an unknown number gives null, so the result needs
 * a test.
 */
#include "game/VNCreator.h"

#include "game/EngineGame.h"
#include "game/EngineOpening.h"
#include "game/EngineTitle.h"

OruEngine* VNCreator::Create(int sceneId) {
    switch (sceneId) {
    case SCENE_OPENING: return new EngineOpening();
    case SCENE_TITLE: return new EngineTitle();
    case SCENE_GAME: return new EngineGame();
    default: return nullptr;
    }
}

/*
 * Runs one scene at a time through static state: oeCreateScene asks the factory for oemNextScene,
 * oeCheckSceneChange drops the stay flag once a scene has written another id, and the frame loop
 * then deletes the scene. Constructing a scene base empties the object lists and destroying it
 * deletes what they hold, so the old scene must go before a new one is made.
 */
#include "engine/OruEngine.h"

#include "engine/DebugLog.h"
#include "engine/ONDamage.h"
#include "engine/OruBehave.h"
#include "engine/OruScratch.h"

int OruEngine::oemFlags = 0;
int OruEngine::oemNextScene = 0;
int OruEngine::oemSceneId = -1;
OruEngine* OruEngine::oemScene = nullptr;
OECreator* OruEngine::oemCreator = nullptr;

OruEngine::OruEngine() {
    OruScratch::osInitializeScratch();
    OruBehave::ResetLists();
    ONDamager::ClearLists();
    ONDamaged::ClearLists();
}

OruEngine::~OruEngine() {
    // Game objects go first, while the scratch objects they may share still exist.
    OruBehave::DeleteAll();
    OruScratch::osDisposeScratch();
}

void OruEngine::oeInitializeOruEngine(OECreator* creator, int firstScene) {
    LogText("<OruEngine::oeInitializeOruEngine>\n");
    oemFlags = 0;
    oemNextScene = firstScene;
    oemSceneId = -1;
    oemScene = nullptr;
    oemCreator = creator;
}

void OruEngine::oeDisposeOruEngine() {
    LogText("<OruEngine::oeDisposeOruEngine>\n");
    if (oemScene != nullptr) oeDeleteScene();
}

void OruEngine::oeCreateScene() {
    oemScene = oemCreator ? oemCreator->Create(oemNextScene) : nullptr;
    oemSceneId = oemNextScene;
    // Set even when the factory returns null, so the frame loop does not ask again each frame.
    oemFlags |= OE_SCENE_ALIVE | OE_SCENE_STAY;
}

void OruEngine::oeDeleteScene() {
    if (oemScene != nullptr) delete oemScene;
    oemFlags = 0;
    oemScene = nullptr;
}

void OruEngine::oeCheckSceneChange() {
    if (oemNextScene != oemSceneId) oemFlags &= ~OE_SCENE_STAY;
}

HRESULT OruEngine::oeInitializeCOM() { return CoInitialize(nullptr); }

void OruEngine::oeDisposeCOM() { CoUninitialize(); }

void OruEngine::oeUpdateAll() {
    for (int layer = 0; layer < OB_LAYER_COUNT; ++layer) OruBehave::UpdateLayer(layer);
}

void OruEngine::oePostUpdateAll() {
    for (int layer = 0; layer < OB_LAYER_COUNT; ++layer) OruBehave::PostUpdateLayer(layer);
}

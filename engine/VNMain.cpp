#include "engine/VNMain.h"

#include "engine/DebugLog.h"
#include "engine/OruEngine.h"
#include "game/VNCreator.h"
#include "game/VNWork.h"
#include "platform/hooks.h"

VNMain::VNMain(bool debugLog, HWND, HINSTANCE, bool, int, int, int, bool) {
    creator = new VNCreator();
    // The record loads the high-score table before the log opens, so that
    // file is never logged.
    work = new VNWork();
    OruEngine::oeInitializeCOM();
    if (debugLog) OpenDebugLog("_VN_Debug.log");
    if (gDebugLog) *gDebugLog << "Varnock Debug Log.\n\n";
    OruEngine::oeInitializeOruEngine(creator, SCENE_OPENING);
}

VNMain::~VNMain() {
    OruEngine::oeDisposeOruEngine();
    CloseDebugLog();
    OruEngine::oeDisposeCOM();
    delete work;
    delete creator;
}

bool VNMain::Frame(bool drawn) {
    if (!(OruEngine::oemFlags & OE_SCENE_ALIVE)) OruEngine::oeCreateScene();
    // The factory gives no scene for an unknown id: then there is nothing to step.
    OruEngine* scene = OruEngine::oemScene;
    if (scene) {
        scene->Update();
        scene->Collide();
        scene->PostUpdate();
        if (drawn) scene->Draw();
    }
    OruEngine::oeCheckSceneChange();
    bool keep = !plat::escapeHeld();
    if (!(OruEngine::oemFlags & OE_SCENE_STAY) || !keep) OruEngine::oeDeleteScene();
    return keep;
}

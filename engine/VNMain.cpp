#include "engine/VNMain.h"

#include "devices/OruAscii.h"
#include "devices/OruSprite.h"
#include "devices/OruX.h"
#include "engine/DebugLog.h"
#include "engine/VNAssets.h"
#include "engine/OruEngine.h"
#include "game/VNCreator.h"
#include "game/VNWork.h"
#include "platform/hooks.h"

VNMain::VNMain(bool debugLog, HWND window, HINSTANCE, bool windowed, int width, int height, int refreshRate,
               bool) {
    creator = new VNCreator();
    // The record loads the high-score table before the log opens, so that
    // file is never logged.
    work = new VNWork();
    OruEngine::oeInitializeCOM();
    if (debugLog) OpenDebugLog("_VN_Debug.log");
    if (gDebugLog) *gDebugLog << "Varnock Debug Log.\n\n";
    OruX::oxInitializeX(window, windowed, true, width, height, false, 0, refreshRate);
    if (OruX::oxmDev8 == nullptr) {
        // Nothing can be drawn: say so, start no drawing service, and let the
        // first frame end the program through the normal shutdown.
        MessageBoxA(window, "The graphics device could not be created (OpenGL through SDL2).", "Mirokane",
                    MB_OK | MB_ICONERROR);
    } else {
        OruX::oxInitializeTexture(TEX_COUNT);
        LoadTextures();
        OruX::oxSetTextureStages();
        OruX::oxEnableAlphaBlend();
        OruX::oxSetAlphaBlendMode();
        OruX::oxSetCullNone();
        OruX::oxDisableLighting();
        OruX::oxDisableZ();
        OruX::oxDisableZWrite();
        InitializeOruSprite(VN_CELL_COUNT, 4096, 4096, 0, TEX_COUNT, 0.0);
        gOruSprite->Clear2D();
        gOruSprite->Clear3D();
        DefineCells();
        InitializeOruAscii(CELL_FONT);
    }
    OruEngine::oeInitializeOruEngine(creator, SCENE_OPENING);
}

VNMain::~VNMain() {
    OruEngine::oeDisposeOruEngine();
    DisposeOruAscii();
    DisposeOruSprite();
    OruX::oxDisposeTexture();
    OruX::oxDisposeX();
    CloseDebugLog();
    OruEngine::oeDisposeCOM();
    delete work;
    delete creator;
}

bool VNMain::Frame(bool drawn) {
    if (OruX::oxmDev8 == nullptr) return false;  // start-up could not make the device
    if (!(OruEngine::oemFlags & OE_SCENE_ALIVE)) OruEngine::oeCreateScene();
    // The factory gives no scene for an unknown id: then there is nothing to step.
    OruEngine* scene = OruEngine::oemScene;
    if (scene) {
        scene->Update();
        scene->Collide();
        scene->PostUpdate();
        if (drawn) {
            OruX::oxClear(VNWork::Instance()->clearColor);
            OruX::oxmDev8->BeginScene();
            scene->Draw();
            OruX::oxmDev8->EndScene();
            OruX::oxmDev8->Present(nullptr, nullptr, nullptr, nullptr);
        }
    }
    OruEngine::oeCheckSceneChange();
    bool keep = !plat::escapeHeld();
    if (!(OruEngine::oemFlags & OE_SCENE_STAY) || !keep) OruEngine::oeDeleteScene();
    return keep;
}

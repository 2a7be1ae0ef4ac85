#include "engine/VNMain.h"

#include "devices/Bgm.h"
#include "devices/OruAscii.h"
#include "devices/OruInput.h"
#include "devices/OruSprite.h"
#include "devices/OruWave.h"
#include "devices/OruWin.h"
#include "devices/OruX.h"
#include "devices/VNAssets.h"
#include "engine/DebugLog.h"
#include "engine/OruEngine.h"
#include "game/VNCreator.h"
#include "game/VNWork.h"

VNMain::VNMain(bool debugLog, HWND window, HINSTANCE instance, bool windowed, int width, int height,
               int refreshRate, bool music) {
    creator = new VNCreator();
    // The record loads the high-score table before the log opens, so that
    // file is never logged.
    work = new VNWork();
    OruEngine::oeInitializeCOM();
    if (debugLog) OpenDebugLog("_VN_Debug.log");
    if (gDebugLog) *gDebugLog << "Varnock Debug Log.\n\n";
    OruWin::ClearWindowList();
    OruWin::SaveWindowPlacements();
    OruX::oxInitializeX(window, windowed, true, width, height, false, 0, refreshRate);
    if (OruX::oxmDev8 == nullptr) {
        // Nothing can be drawn: say so, start no drawing service, and let the
        // first frame end the program through the normal shutdown.
        std::string text = "The graphics device could not be created (OpenGL through SDL2)";
        std::string why = plat::deviceFailure(OruX::oxmI8);
        text += why.empty() ? "." : ": " + why;
        MessageBoxA(window, text.c_str(), "Mirokane", MB_OK | MB_ICONERROR);
    } else {
        OruX::oxInitializeTexture(TEX_COUNT);
        LoadTextures();
        SetRenderStates();
        InitializeOruSprite(VN_CELL_COUNT, 4096, 4096, 0, TEX_COUNT, 0.0);
        gOruSprite->Clear2D();
        gOruSprite->Clear3D();
        DefineCells();
        InitializeOruAscii(CELL_FONT);
    }
    oiInitializeOruInput(window, instance);
    bgmInitialize(music);
    bgmSetVolume(1.0f);
    OruWave::owInitialize(window);
    if (OruWave::owmInitialized) LoadSounds();
    OruEngine::oeInitializeOruEngine(creator, SCENE_OPENING);
}

VNMain::~VNMain() {
    OruEngine::oeDisposeOruEngine();
    OruWave::owDispose();
    bgmDispose();
    oiDisposeOruInput();
    DisposeOruAscii();
    DisposeOruSprite();
    OruX::oxDisposeTexture();
    OruX::oxDisposeX();
    OruWin::RestoreWindowPlacements();
    OruWin::DeleteWindowList();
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
    gOruInput->oiUpdate();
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
    // Only a demo's object update reads replayed words, so this is the live
    // keyboard: Escape works during a demo too.
    bool keep = !(gOruInput->oiGetButton() & OI_ESCAPE);
    if (!(OruEngine::oemFlags & OE_SCENE_STAY) || !keep) OruEngine::oeDeleteScene();
    return keep;
}

void VNMain::SetRenderStates() {
    OruX::oxSetTextureStages();
    OruX::oxEnableAlphaBlend();
    OruX::oxSetAlphaBlendMode();
    OruX::oxSetCullNone();
    OruX::oxDisableLighting();
    OruX::oxDisableZ();
    OruX::oxDisableZWrite();
}

void VNMain::LoadSounds() {
    static const struct {
        int id;
        const char* file;
    } sounds[] = {
        {SE_START, "snd/SE_start.wav"}, {SE_BOUND, "snd/SE_bound.wav"},   {SE_KICK, "snd/SE_kick.wav"},
        {SE_SHOOT, "snd/SE_shoot.wav"}, {SE_FIX, "snd/SE_fix.wav"},       {SE_SHOT, "snd/SE_shot.wav"},
        {SE_DAMAGE, "snd/SE_damage.wav"}, {SE_DEAD, "snd/SE_dead.wav"},   {SE_HIT, "snd/SE_hit.wav"},
        {SE_BOMB, "snd/SE_bomb.wav"},   {SE_BOMB2, "snd/SE_bomb2.wav"},   {SE_PI, "snd/SE_pi.wav"},
        {SE_1UP, "snd/SE_1up.wav"},     {SE_ITEM, "snd/SE_item.wav"},     {SE_GOVER, "snd/SE_gover.wav"},
    };
    for (const auto& s : sounds) OruWave::owLoadSegment(s.id, s.file, false);
}

void VNMain::LoadTextures() {
    for (int slot = 0; slot < TEX_COUNT; ++slot) OruX::oxLoadTextureP(VNTextureFile[slot], 0, slot);
}

void VNMain::DefineCells() {
    for (int i = 0; i < VN_CELL_TABLE_ROWS; ++i) gOruSprite->DefineCell(&VNCellTable[i]);
    // The font, row by row: cell 142 + 16 r + k at (8 k, 8 r).
    for (int cell = CELL_FONT; cell < VN_CELL_COUNT; ++cell) {
        OruSprite::CellDef d = VNCellDefOf(cell);
        gOruSprite->SetCell(d.cell, d.texture, d.texSize, d.x, d.y, d.w, d.h);
    }
}

// Scenes and the scene manager: one scene at a time owns the object world.
#pragma once

#include "platform/win32.h"

enum { SCENE_OPENING = 0, SCENE_TITLE = 1, SCENE_GAME = 2 };
enum { OE_SCENE_ALIVE = 1, OE_SCENE_STAY = 2 };

class OruEngine;

// Makes the scene object for a scene id, or null. No virtual destructor: the
// main object owns and frees its factory as the concrete class.
class OECreator {
public:
    virtual OruEngine* Create(int sceneId) = 0;
};

class OruEngine {
public:
    // Empties the scratch list, the layer lists and the collision groups.
    OruEngine();
    virtual void Update() = 0;
    virtual void PostUpdate() = 0;
    virtual void Collide() = 0;
    virtual void Draw() = 0;
    // Deletes every game object still alive, then every scratch object.
    virtual ~OruEngine();
    OruEngine(const OruEngine&) = delete;
    OruEngine& operator=(const OruEngine&) = delete;

    static void oeInitializeOruEngine(OECreator* creator, int firstScene);
    static void oeDisposeOruEngine();
    static void oeCreateScene();
    static void oeDeleteScene();
    static void oeCheckSceneChange();
    static HRESULT oeInitializeCOM();
    static void oeDisposeCOM();

    static void oeUpdateAll();
    static void oePostUpdateAll();
    static void oeJudgeDamage();

    static int oemFlags;
    static int oemNextScene;  // scenes write the id they want next
    static int oemSceneId;
    static OruEngine* oemScene;
    static OECreator* oemCreator;
};

class VNEngine : public OruEngine {
public:
    VNEngine() = default;
    ~VNEngine() override = default;
};

// The one object below the main form: starts every service in a fixed
// order, steps one frame of the current scene, stops everything in order.
// It is the one file of engine/ that reaches up into devices/ and game/:
// it starts and stops them, so it alone includes them.
#pragma once

#include "platform/win32.h"

class VNCreator;
class VNWork;

class VNMain {
public:
    VNMain(bool debugLog, HWND window, HINSTANCE instance, bool windowed, int width, int height, int refreshRate,
           bool music);
    ~VNMain();
    VNMain(const VNMain&) = delete;
    VNMain& operator=(const VNMain&) = delete;

    // One frame; false when Escape is held.
    bool Frame(bool drawn);

    // The asset tables: image files into texture slots, the sprite cells.
    static void LoadTextures();
    static void DefineCells();
    static void LoadSounds();
    // The fixed render states of the game, in their order.
    static void SetRenderStates();

private:
    VNCreator* creator;
    VNWork* work;
};

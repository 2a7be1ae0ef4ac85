// The graphics device: the 3D device of the main window, the texture slots
// loaded from the scrambled image files, and the fixed render states.
#pragma once

#include "platform/d3d8.h"

#include <cstdint>

class OruX {
public:
    static IDirect3D8* oxmI8;
    static IDirect3DDevice8* oxmDev8;
    static DWORD oxmClearFlags;
    static int oxmTexNum;
    static IDirect3DTexture8** oxmTexArray;
    // Image files store each byte plus this table's entry at the byte's offset mod 256.
    static const unsigned char oxmScrambleTable[256];

    static void oxInitializeX(HWND window, bool windowed, bool immediate, int width, int height, bool depth,
                              uint8_t depthKind, int refreshRate);
    static void oxDisposeX();
    static void oxClear(D3DCOLOR color);

    static bool oxInitializeTexture(int count);
    static void oxDisposeTexture();
    // Slot numbers are not checked: they must lie in 0 to oxmTexNum - 1.
    static IDirect3DTexture8* oxLoadTextureP(const char* path, D3DCOLOR colorKey, int slot);
    static void oxDescramble(char* buffer, unsigned length);

    static void oxSetTextureStages();
    static void oxEnableAlphaBlend();
    static void oxSetAlphaBlendMode();
    static void oxSetCullNone();
    static void oxDisableLighting();
    static void oxDisableZ();
    static void oxDisableZWrite();
};

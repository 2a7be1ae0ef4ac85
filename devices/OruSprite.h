// Sprite cells (numbered rectangles of the texture slots) and the per-frame
// queue of 2D sprites, drawn in one batch per texture in slot order.
#pragma once

#include "engine/OCVector.h"
#include "platform/d3d8.h"

#include <cstdint>

class OruSprite {
public:
    struct Cell {
        int texture;
        float left, top, right, bottom;  // texture coordinates; left > right when mirrored
        float width, height;             // pixels at scale 1
    };

    struct Sprite2D {
        int cell;
        float x, y;  // centre on the screen
        float angle;
        float scaleX, scaleY;
        uint32_t color;  // ARGB, multiplies the texel
    };

    // The 3D queues are kept and emptied but never drawn.
    struct Sprite3D {
        int cell;
        OCVector pos;
        float angle;
        float scaleX, scaleY;
        uint32_t color;
    };
    struct Sprite3DQ {
        int cell;
        OCVector corner[4];
        uint32_t color;
    };

    // One row of the cell table.
    struct CellDef {
        int32_t cell;
        int32_t texture;
        int32_t texSize;
        int32_t x, y, w, h;
        int32_t mirror;
    };

    // The layout of format D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1.
    struct Vertex {
        float x, y, z, rhw;
        uint32_t color;
        float u, v;
    };

    OruSprite(int cellNum, int sprite2d, int sprite3d, int sprite3dQ, int texMax, double uvOffset);
    ~OruSprite();
    OruSprite(const OruSprite&) = delete;
    OruSprite& operator=(const OruSprite&) = delete;

    // Cell indices must lie in 0 to cellNum - 1, their textures in 0 to texMax - 1.
    void SetCell(int index, int texture, int texSize, int x, int y, int w, int h);
    void SetCellMirror(int index, int texture, int texSize, int x, int y, int w, int h);
    void DefineCell(const CellDef* def);

    // A sprite beyond the queue's capacity is dropped.
    void Put2D(int cell, float x, float y, float angle, float scaleX, float scaleY, uint32_t color);
    // Draws the queue (between BeginScene and EndScene); leaves it queued.
    void Flush2D();
    void FlushTexture2D(int texture);
    void Clear2D();
    void Clear3D();
    void Clear3DQ();

    int cellNum;
    Cell* cell;
    int texMax;
    int sprite2d;
    Sprite2D* list2d;
    int count2d;
    int* texCount2d;
    int sprite3d;
    Sprite3D* list3d;
    int count3d;
    int* texCount3d;
    int sprite3dQ;
    Sprite3DQ* list3dQ;
    int count3dQ;
    int* texCount3dQ;
    double uvOffset;
};

extern OruSprite* gOruSprite;

void InitializeOruSprite(int cellNum, int sprite2d, int sprite3d, int sprite3dQ, int texMax, double uvOffset);
void DisposeOruSprite();

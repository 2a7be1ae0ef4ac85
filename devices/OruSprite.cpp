/*
 * Collects a frame's 2D sprites in a fixed queue and turns them into triangles, one draw call per
 * texture slot in use. Cells must be set before Put2D refers to them, because it counts each
 * sprite under its cell's texture and those counts later size the vertex buffers. Flush2D can be
 * repeated on the same queue; Clear2D starts the next one.
 */
#include "devices/OruSprite.h"

#include "devices/OruX.h"
#include "engine/DebugLog.h"

#include <cmath>

// DrawPrimitiveUP steps through the list by this size, so padding would shift every later vertex.
static_assert(sizeof(OruSprite::Vertex) == 28, "pre-transformed vertex is 28 bytes");

OruSprite* gOruSprite = nullptr;

void InitializeOruSprite(int cellNum, int sprite2d, int sprite3d, int sprite3dQ, int texMax, double uvOffset) {
    gOruSprite = new OruSprite(cellNum, sprite2d, sprite3d, sprite3dQ, texMax, uvOffset);
}

void DisposeOruSprite() {
    delete gOruSprite;
    gOruSprite = nullptr;
}

OruSprite::OruSprite(int cellNum_, int sprite2d_, int sprite3d_, int sprite3dQ_, int texMax_, double uvOffset_) {
    LogText("<OruSprite::OruSprite>\n");
    LogDec(" cellNum    =", cellNum_);
    LogDec(" sprite2d   =", sprite2d_);
    LogDec(" sprite3d   =", sprite3d_);
    LogDec(" sprite3dQ  =", sprite3dQ_);
    LogDec(" tex max    =", texMax_);
    cellNum = cellNum_;
    // The parentheses zero the cells: one never set has texture 0 and no size.
    cell = new Cell[cellNum]();
    texMax = texMax_;
    sprite2d = sprite2d_;
    list2d = new Sprite2D[sprite2d];
    count2d = 0;
    texCount2d = new int[texMax];
    // Also gives the new counters their first values, so it must follow their allocation.
    Clear2D();
    sprite3d = sprite3d_;
    list3d = new Sprite3D[sprite3d];
    count3d = 0;
    texCount3d = new int[texMax];
    Clear3D();
    sprite3dQ = sprite3dQ_;
    list3dQ = new Sprite3DQ[sprite3dQ];
    count3dQ = 0;
    texCount3dQ = new int[texMax];
    Clear3DQ();
    uvOffset = uvOffset_;
}

OruSprite::~OruSprite() {
    LogText("<OruSprite::~OruSprite>\n");
    delete[] list2d;
    delete[] texCount2d;
    delete[] list3d;
    delete[] texCount3d;
    delete[] list3dQ;
    delete[] texCount3dQ;
    delete[] cell;
}

void OruSprite::SetCell(int index, int texture, int texSize, int x, int y, int w, int h) {
    Cell& c = cell[index];
    c.texture = texture;
    // uvOffset is in texels and, being a double, keeps the division from being an integer one.
    // With offset 0, x = 32, w = 16 and texSize = 512 give left 0.0625 and right 0.09375.
    c.left = float((x + uvOffset) / texSize);
    c.top = float((y + uvOffset) / texSize);
    c.right = float((x + w + uvOffset) / texSize);
    c.bottom = float((y + h + uvOffset) / texSize);
    c.width = float(w);
    c.height = float(h);
}

void OruSprite::SetCellMirror(int index, int texture, int texSize, int x, int y, int w, int h) {
    SetCell(index, texture, texSize, x, y, w, h);
    Cell& c = cell[index];
    float left = c.left;
    // Swapping the sides flips the picture while the width stays positive.
    c.left = c.right;
    c.right = left;
}

void OruSprite::DefineCell(const CellDef* def) {
    if (def->mirror != 0)
        SetCellMirror(def->cell, def->texture, def->texSize, def->x, def->y, def->w, def->h);
    else
        SetCell(def->cell, def->texture, def->texSize, def->x, def->y, def->w, def->h);
}

void OruSprite::Put2D(int cellIndex, float x, float y, float angle, float scaleX, float scaleY, uint32_t color) {
    if (count2d >= sprite2d) return;
    list2d[count2d] = Sprite2D{cellIndex, x, y, angle, scaleX, scaleY, color};
    // Must agree with what FlushTexture2D finds, so a cell's texture may not change while sprites
    // using it are queued.
    texCount2d[cell[cellIndex].texture] += 1;
    count2d += 1;
}

void OruSprite::Flush2D() {
    if (count2d <= 0) return;
    OruX::oxmDev8->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // Slot order comes before queue order: a sprite queued first is drawn later if its slot is
    // higher.
    for (int t = 0; t < texMax; ++t)
        if (texCount2d[t] != 0) FlushTexture2D(t);
}

void OruSprite::FlushTexture2D(int texture) {
    OruX::oxmDev8->SetTexture(0, OruX::oxmTexArray[texture]);
    // Six vertices per sprite, for two triangles that share the edge from tr to bl.
    Vertex* vertices = new Vertex[size_t(6) * texCount2d[texture]];
    Vertex* v = vertices;
    for (int i = 0; i < count2d; ++i) {
        const Sprite2D& s = list2d[i];
        const Cell& c = cell[s.cell];
        if (c.texture != texture) continue;
        // Half sizes, as x and y are the centre: width 16 at scale 2 gives 16, so an unrotated
        // sprite at x = 100 spans 84 to 116.
        float hw = c.width * s.scaleX * 0.5f;
        float hh = c.height * s.scaleY * 0.5f;
        float rx, ry, dx, dy;
        // A NaN angle is drawn unrotated, like 0.
        if (s.angle == 0.0f || std::isnan(s.angle)) {
            rx = hw;
            ry = 0.0f;
            dx = 0.0f;
            dy = hh;
        } else {
            double cs = std::cos(double(s.angle)), sn = std::sin(double(s.angle));
            // (rx, ry) runs from the centre to the middle of the right edge and (dx, dy) to the
            // middle of the bottom edge; each corner is a sum or difference of the two.
            rx = ocMul(cs, hw);
            ry = ocMul(sn, hw);
            dx = -ocMul(sn, hh);
            dy = ocMul(cs, hh);
        }
        const Vertex tl{s.x - rx - dx, s.y - ry - dy, 1.0f, 1.0f, s.color, c.left, c.top};
        const Vertex tr{s.x + rx - dx, s.y + ry - dy, 1.0f, 1.0f, s.color, c.right, c.top};
        const Vertex bl{s.x - rx + dx, s.y - ry + dy, 1.0f, 1.0f, s.color, c.left, c.bottom};
        const Vertex br{s.x + rx + dx, s.y + ry + dy, 1.0f, 1.0f, s.color, c.right, c.bottom};
        *v++ = tl;
        *v++ = tr;
        *v++ = bl;
        *v++ = bl;
        *v++ = tr;
        *v++ = br;
    }
    OruX::oxmDev8->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(2 * texCount2d[texture]), vertices, sizeof(Vertex));
    delete[] vertices;
}

void OruSprite::Clear2D() {
    for (int t = 0; t < texMax; ++t) texCount2d[t] = 0;
    // The entries stay in the list, but with a count of 0 they are out of reach and get
    // overwritten.
    count2d = 0;
}

void OruSprite::Clear3D() {
    for (int t = 0; t < texMax; ++t) texCount3d[t] = 0;
    count3d = 0;
}

void OruSprite::Clear3DQ() {
    for (int t = 0; t < texMax; ++t) texCount3dQ[t] = 0;
    count3dQ = 0;
}

// Our own declarations of the helper library calls the game uses: a texture
// from an image file in memory, and three pieces of vector maths.
#pragma once

#include "platform/d3d8.h"

#define D3DX_FILTER_NONE 0x1u
#define D3DXERR_INVALIDDATA ((HRESULT)0x88760B59)

struct D3DXIMAGE_INFO;
struct PALETTEENTRY;

// Decodes a BMP, PNG, JPG or TGA image (SDL2_image, after the checks of
// platform/imagefile.h) into a texture of the image's own size, one level, 32-bit ARGB, point sampled. Supported as the
// game calls it: width and height 0, one level, usage 0, D3DFMT_UNKNOWN,
// managed pool, no filters, no info or palette records. A colour key other
// than 0 makes the pixels of exactly that ARGB value transparent black.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, LPCVOID data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                            IDirect3DTexture8** texture);

struct D3DXVECTOR3 {
    float x;
    float y;
    float z;
};

// Row-vector convention: a point p maps to p * M.
struct D3DXMATRIX {
    float m[4][4];
};

// The unit vector along v, in single precision; the zero vector stays zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// Rotation about z: (x, y, z) goes to (x cos a - y sin a, x sin a + y cos a, z).
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
// (x, y, z, 1) * M, divided by the resulting w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);

#include "engine/OCVector.h"

#include "platform/d3dx8.h"

namespace {
D3DXVECTOR3 toD3DX(const OCVector& v) { return D3DXVECTOR3{v.x, v.y, v.z}; }
OCVector fromD3DX(const D3DXVECTOR3& v) { return OCVector(v.x, v.y, v.z); }
}  // namespace

OCVector OCVector::Normalize(const OCVector& v) {
    D3DXVECTOR3 in = toD3DX(v), out;
    D3DXVec3Normalize(&out, &in);
    return fromD3DX(out);
}

OCVector OCVector::Transform(const OCVector& v, const OCMatrix& m) {
    D3DXVECTOR3 in = toD3DX(v), out;
    D3DXMATRIX d;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) d.m[r][k] = m.m[r][k];
    D3DXVec3TransformCoord(&out, &in, &d);
    return fromD3DX(out);
}

OCMatrix OCMatrix::RotateZ(float a) {
    D3DXMATRIX d;
    D3DXMatrixRotationZ(&d, a);
    OCMatrix m;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m.m[r][k] = d.m[r][k];
    return m;
}

/*
 * Does the vector, rotation and trigonometry work behind OCVector and OCMatrix. Vectors and
 * matrices are copied into D3DX types and back, while sines, cosines and products are computed in
 * double precision and then rounded to float.
 */
#include "engine/OCVector.h"

#include "platform/d3dx8.h"

#include <cmath>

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

float ocSin(float a) { return float(std::sin(double(a))); }
float ocCos(float a) { return float(std::cos(double(a))); }
float ocAtan2(float y, float x) { return float(std::atan2(double(y), double(x))); }

// Rounding to double and then to float can differ from rounding once. Near 1, take p = 1 + 2^-24,
// halfway between 1 and 1 + 2^-23: the cast picks 1, but a positive lost puts the exact product
// above halfway, so the upper float g is returned.
float ocMul(double v, float k) {
    double p = v * double(k);
    double lost = std::fma(v, double(k), -p);  // the exact product is p + lost
    float f = float(p);
    if (lost != 0.0 && double(f) != p) {
        // Only a p exactly halfway between two floats can round the wrong
        // way; what the double product lost then decides.
        float g = std::nextafter(f, double(f) < p ? HUGE_VALF : -HUGE_VALF);
        if ((double(f) + double(g)) / 2.0 == p && (lost > 0.0) == (g > f)) f = g;
    }
    return f;
}

OCVector ocDir(float a) { return OCVector(-ocSin(a), ocCos(a), 0.0f); }

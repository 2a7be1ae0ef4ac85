// Vector maths of the helper library, in single precision.
#include "platform/d3dx8.h"

#include <cmath>

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    float x = v->x, y = v->y, z = v->z;
    float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f) {
        out->x = out->y = out->z = 0.0f;
    } else {
        out->x = x / length;
        out->y = y / length;
        out->z = z / length;
    }
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    // The library works the sine and cosine out in double precision; only
    // the stored matrix entries are floats.
    float c = float(std::cos(double(angle))), s = float(std::sin(double(angle)));
    const float m[4][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) out->m[r][k] = m[r][k];
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const float(&a)[4][4] = m->m;
    float x = v->x, y = v->y, z = v->z;
    float w = x * a[0][3] + y * a[1][3] + z * a[2][3] + a[3][3];
    float rx = x * a[0][0] + y * a[1][0] + z * a[2][0] + a[3][0];
    float ry = x * a[0][1] + y * a[1][1] + z * a[2][1] + a[3][1];
    float rz = x * a[0][2] + y * a[1][2] + z * a[2][2] + a[3][2];
    if (w != 1.0f) {
        rx /= w;
        ry /= w;
        rz /= w;
    }
    out->x = rx;
    out->y = ry;
    out->z = rz;
    return out;
}

// Positions and velocities: three single-precision floats, z staying 0,
// and the rotation matrix the actors turn them with.
#pragma once

struct OCMatrix;

struct OCVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    OCVector() = default;
    OCVector(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}

    // The unit vector along v; the zero vector gives the zero vector.
    static OCVector Normalize(const OCVector& v);
    // v turned by m: with RotateZ (a), (x cos a - y sin a, x sin a + y cos a, z).
    static OCVector Transform(const OCVector& v, const OCMatrix& m);
};

struct OCMatrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    // The rotation about z that takes (0, 1, 0) to (-sin a, cos a, 0).
    static OCMatrix RotateZ(float a);
};

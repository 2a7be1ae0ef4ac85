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

// Component-wise arithmetic, each component rounded to a float.
inline OCVector operator+(const OCVector& a, const OCVector& b) { return OCVector(a.x + b.x, a.y + b.y, a.z + b.z); }
inline OCVector operator-(const OCVector& a, const OCVector& b) { return OCVector(a.x - b.x, a.y - b.y, a.z - b.z); }
inline OCVector operator*(float k, const OCVector& v) { return OCVector(k * v.x, k * v.y, k * v.z); }
inline OCVector operator*(const OCVector& v, float k) { return OCVector(v.x * k, v.y * k, v.z * k); }
inline OCVector& operator+=(OCVector& a, const OCVector& b) { return a = a + b; }
inline OCVector& operator-=(OCVector& a, const OCVector& b) { return a = a - b; }

inline float ocDot(const OCVector& a, const OCVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The run-time library's sin, cos and atan2 work in double precision
// whatever the floating-point unit is set to; the game keeps their results
// in floats. (The float functions differ in the last place for many angles,
// and a replay must not.)
float ocSin(float a);
float ocCos(float a);
float ocAtan2(float y, float x);
// k times such a double result, rounded once to a float: in an expression
// the single-precision unit multiplies the library's result unrounded.
// (For k a power of two, k * ocSin (a) is the same float.)
float ocMul(double v, float k);

// The unit direction of angle a: 0 points down the screen, pi/2 left.
OCVector ocDir(float a);
// z of the cross product: how to turn u toward v.
inline float ocTurn(const OCVector& u, const OCVector& v) { return u.x * v.y - u.y * v.x; }

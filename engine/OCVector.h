// Positions and velocities: three single-precision floats, z staying 0.
#pragma once

struct OCVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    OCVector() = default;
    OCVector(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
};

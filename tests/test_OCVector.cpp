/*
 * Pins down two float calculations: a turn about z, which leaves z alone and takes (0, 32) to (-32
 * sin a, 32 cos a), and scaling a vector to length 1.
 */
#include "engine/OCVector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(OCVector, RotateZTakesDownToTheDirectionOfTheAngle) {
    for (float a : {0.0f, 0.5f, 1.5707964f, 3.1415927f, -2.0f}) {
        OCVector d = OCVector::Transform(OCVector(0, 32, 0), OCMatrix::RotateZ(a));
        EXPECT_FLOAT_EQ(d.x, -32 * std::sin(a) + 0.0f) << a;
        EXPECT_FLOAT_EQ(d.y, 32 * std::cos(a)) << a;
        EXPECT_EQ(d.z, 0.0f);
    }
    OCVector v = OCVector::Transform(OCVector(3, 4, 5), OCMatrix::RotateZ(0.25f));
    float c = std::cos(0.25f), s = std::sin(0.25f);
    EXPECT_EQ(v.x, 3 * c - 4 * s);
    EXPECT_EQ(v.y, 3 * s + 4 * c);
    EXPECT_EQ(v.z, 5.0f);
}

TEST(OCVector, NormalizeGivesAUnitVectorAndKeepsZero) {
    OCVector n = OCVector::Normalize(OCVector(3, -4, 0));
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, -0.8f);
    // A zero vector has no length to divide by; a plain division would be 0 / 0 and give NaN.
    OCVector z = OCVector::Normalize(OCVector(0, 0, 0));
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.y, 0.0f);
    EXPECT_EQ(z.z, 0.0f);
}

}  // namespace

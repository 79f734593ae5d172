// Comparisons shared by the geometry tests.
#pragma once

#include <math/KxVector3d.h>

#include <gtest/gtest.h>

// π/2 radians, a quarter turn in the rotation tests.
constexpr double kHalfPi = 1.5707963267948966;

// Checks each component against the same absolute tolerance, so a failure names the component. A
// tolerance of 0 demands exact equality.
inline void ExpectVectorNear(const KxVector3d& actual, const KxVector3d& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

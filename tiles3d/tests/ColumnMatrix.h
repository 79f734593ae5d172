// Test helper: 4 × 4 matrices as 3D Tiles and glTF write them (16 numbers,
// column by column), worked out by hand, independent of the program's
// KxMatrix4d.
#pragma once

#include <array>

namespace columnmatrix {

using Matrix = std::array<double, 16>;
using Point = std::array<double, 3>;

inline Matrix Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// a · b: b applies first.
inline Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return m;
}

inline Point Apply(const Matrix& m, const Point& p)
{
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

inline Matrix Translation(double x, double y, double z)
{
    Matrix m = Identity();
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

} // namespace columnmatrix

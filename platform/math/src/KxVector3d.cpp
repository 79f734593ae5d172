// Vector arithmetic of KxVector3d.
#include <math/KxMatrix4d.h>
#include <math/KxVector3d.h>

#include <cmath>

// Index 0 gives x, 1 gives y, and every other value gives z, including negatives and 3. A
// reference is returned, so the component can be assigned through it.
double& KxVector3d::operator[](int i)
{
    return i == 0 ? x : (i == 1 ? y : z);
}

// Picks the component the same way as the non-const overload but returns a copy.
double KxVector3d::operator[](int i) const
{
    return i == 0 ? x : (i == 1 ? y : z);
}

KxVector3d KxVector3d::operator+(const KxVector3d& v) const
{
    return KxVector3d(x + v.x, y + v.y, z + v.z);
}

KxVector3d KxVector3d::operator-(const KxVector3d& v) const
{
    return KxVector3d(x - v.x, y - v.y, z - v.z);
}

KxVector3d KxVector3d::operator-() const
{
    return KxVector3d(-x, -y, -z);
}

KxVector3d KxVector3d::operator*(double s) const
{
    return KxVector3d(x * s, y * s, z * s);
}

KxVector3d KxVector3d::operator/(double s) const
{
    return KxVector3d(x / s, y / s, z / s);
}

KxVector3d& KxVector3d::operator+=(const KxVector3d& v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

KxVector3d& KxVector3d::operator-=(const KxVector3d& v)
{
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

KxVector3d& KxVector3d::operator*=(double s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

// Components are compared exactly, with no tolerance, so the tests use it only where results come
// out exact.
bool KxVector3d::operator==(const KxVector3d& v) const
{
    return x == v.x && y == v.y && z == v.z;
}

bool KxVector3d::operator!=(const KxVector3d& v) const
{
    return !(*this == v);
}

double KxVector3d::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

double KxVector3d::DotProduct(const KxVector3d& v) const
{
    return x * v.x + y * v.y + z * v.z;
}

KxVector3d KxVector3d::CrossProduct(const KxVector3d& v) const
{
    // Right-handed: (1,0,0) × (0,1,0) gives (0·0 − 0·1, 0·0 − 1·0, 1·1 − 0·0) = (0,0,1).
    return KxVector3d(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
}

// Returns the length measured before scaling, so callers get the magnitude and the direction from
// one call. For example, (3,0,4) returns 5 and becomes (0.6,0,0.8).
double KxVector3d::Normalize()
{
    const double length = Length();
    // A zero vector is left as it is and returns 0, rather than being scaled by 1/0 into NaN.
    if (length > 0.0)
        *this *= 1.0 / length;
    return length;
}

// Uses row vectors: (x,y,z,1) multiplies m from the left, so m's fourth row supplies the
// translation and column 3 supplies w.
KxVector3d KxVector3d::MultiplyMatrix(const KxMatrix4d& m) const
{
    KxVector3d r(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0],
                 x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
                 x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]);
    const double w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    // Affine matrices give w = 1 and skip the division. When w = 0 the result is returned
    // undivided. For example, the identity with m[3][3] = 2 gives w = 2, so (2,4,6) becomes
    // (1,2,3).
    if (w != 1.0 && w != 0.0)
        r *= 1.0 / w;
    return r;
}

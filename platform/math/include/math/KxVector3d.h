// A point or direction in 3D space with double components.
// Points are row vectors: MultiplyMatrix(M) gives p · M with w = 1.
#pragma once

class KxMatrix4d;

class KxVector3d
{
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr KxVector3d() = default;
    constexpr KxVector3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    double& operator[](int i);
    double operator[](int i) const;

    KxVector3d operator+(const KxVector3d& v) const;
    KxVector3d operator-(const KxVector3d& v) const;
    KxVector3d operator-() const;
    KxVector3d operator*(double s) const;
    KxVector3d operator/(double s) const;
    KxVector3d& operator+=(const KxVector3d& v);
    KxVector3d& operator-=(const KxVector3d& v);
    KxVector3d& operator*=(double s);
    bool operator==(const KxVector3d& v) const;
    bool operator!=(const KxVector3d& v) const;

    double Length() const;
    double DotProduct(const KxVector3d& v) const;
    // this × v.
    KxVector3d CrossProduct(const KxVector3d& v) const;
    // Scales the vector to length 1 and returns its former length; a zero vector stays zero.
    double Normalize();

    // The point p · M, divided by the resulting w when M is projective.
    KxVector3d MultiplyMatrix(const KxMatrix4d& m) const;
};

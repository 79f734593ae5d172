// A 4 by 4 matrix of doubles for row vectors (p · M): the translation sits in the
// fourth row and A · B applies A first. Written row by row, the sixteen elements are
// the column-major "transform"/"matrix" array of 3D Tiles and glTF.
#pragma once

#include <math/KxVector3d.h>

class KxMatrix4d
{
public:
    static const KxMatrix4d IDENTITY;

    // The identity.
    constexpr KxMatrix4d()
        : m{{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}}
    {
    }
    // Sixteen elements, row by row.
    constexpr KxMatrix4d(double m00, double m01, double m02, double m03,
                         double m10, double m11, double m12, double m13,
                         double m20, double m21, double m22, double m23,
                         double m30, double m31, double m32, double m33)
        : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}
    {
    }
    // Sixteen elements, row by row, from an array.
    explicit KxMatrix4d(const double* elements);

    // Row access: m[row][column].
    double* operator[](int row) { return m[row]; }
    const double* operator[](int row) const { return m[row]; }

    KxMatrix4d operator*(const KxMatrix4d& b) const;
    KxMatrix4d& operator*=(const KxMatrix4d& b);
    bool operator==(const KxMatrix4d& b) const;
    bool operator!=(const KxMatrix4d& b) const;

    // The inverse; a singular matrix gives a matrix of NaN, which every writer refuses.
    KxMatrix4d Invert() const;
    KxMatrix4d Transpose() const;
    // The upper-left 3 by 3 part (rotation and scale) with no translation.
    KxMatrix4d Extract3x3Matrix() const;

    KxVector3d GetTrans() const;
    void SetTrans(double x, double y, double z);
    void SetTrans(const KxVector3d& t);

    static KxMatrix4d Translation(double x, double y, double z);
    static KxMatrix4d Translation(const KxVector3d& t);
    static KxMatrix4d Scaling(double x, double y, double z);
    // Rx(a) · Ry(b) · Rz(c), angles in radians, with
    // Rx(a) = [[1,0,0],[0,cos a,sin a],[0,-sin a,cos a]],
    // Ry(b) = [[cos b,0,-sin b],[0,1,0],[sin b,0,cos b]],
    // Rz(c) = [[cos c,sin c,0],[-sin c,cos c,0],[0,0,1]].
    static KxMatrix4d RotationXYZ(double a, double b, double c);

private:
    double m[4][4];
};

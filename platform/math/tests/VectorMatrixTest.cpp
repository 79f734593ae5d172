// Vector and matrix conventions: row vectors (p · M), translation in the fourth row,
// A · B applying A first, rows read as a column-major 3D Tiles transform.
#include "ExpectNear.h"

#include <math/KxMatrix4d.h>
#include <math/KxVector3d.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {


// Checks all sixteen elements with one absolute tolerance and reports the row and column of each
// mismatch.
void ExpectMatrixNear(const KxMatrix4d& actual, const KxMatrix4d& expected, double tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[r][c], expected[r][c], tolerance) << "row " << r << " column " << c;
}

} // namespace

TEST(KxVector3d, CrossProductNormalizeAndLength)
{
    ExpectVectorNear(KxVector3d(1, 0, 0).CrossProduct(KxVector3d(0, 1, 0)), KxVector3d(0, 0, 1), 0.0);
    // Swapping the operands flips the sign of the cross product.
    ExpectVectorNear(KxVector3d(0, 1, 0).CrossProduct(KxVector3d(1, 0, 0)), KxVector3d(0, 0, -1), 0.0);
    // 1·4 + 2·(−5) + 3·6 = 4 − 10 + 18 = 12.
    EXPECT_DOUBLE_EQ(KxVector3d(1, 2, 3).DotProduct(KxVector3d(4, -5, 6)), 12.0);

    KxVector3d v(3, 0, 4);
    EXPECT_DOUBLE_EQ(v.Normalize(), 5.0);
    ExpectVectorNear(v, KxVector3d(0.6, 0, 0.8), 1e-15);

    // A zero vector has no direction; it must not turn into NaN.
    KxVector3d zero;
    EXPECT_EQ(zero.Normalize(), 0.0);
    EXPECT_EQ(zero, KxVector3d(0, 0, 0));
}

TEST(KxMatrix4d, DefaultIsIdentityAndRowsReadAsTransformArray)
{
    // The default constructor gives the identity.
    EXPECT_EQ(KxMatrix4d(), KxMatrix4d::IDENTITY);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(KxMatrix4d::IDENTITY[r][c], r == c ? 1.0 : 0.0);

    // A 3D Tiles "transform" (column-major, translation in elements 12 to 14) taken four per row.
    const double transform[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1};
    // The array fills the matrix row by row, so elements 12 to 14 land in row 3, where GetTrans
    // reads them. (1,1,1) maps to (2+10, 3+20, 4+30).
    const KxMatrix4d m(transform);
    EXPECT_EQ(m.GetTrans(), KxVector3d(10, 20, 30));
    EXPECT_EQ(KxVector3d(1, 1, 1).MultiplyMatrix(m), KxVector3d(12, 23, 34));
    EXPECT_EQ(m, KxMatrix4d::Scaling(2, 3, 4) * KxMatrix4d::Translation(10, 20, 30));
}

TEST(KxMatrix4d, ProductAppliesLeftFactorFirst)
{
    const KxMatrix4d scale = KxMatrix4d::Scaling(2, 2, 2);
    const KxMatrix4d shift = KxMatrix4d::Translation(1, 0, 0);
    const KxVector3d p(1, 1, 1);
    // scale·shift maps (1,1,1) to (2,2,2) and then to (3,2,2). shift·scale maps it to (2,1,1) and
    // then to (4,2,2).
    EXPECT_EQ(p.MultiplyMatrix(scale * shift), KxVector3d(3, 2, 2));
    EXPECT_EQ(p.MultiplyMatrix(shift * scale), KxVector3d(4, 2, 2));

    KxMatrix4d accumulated = scale;
    // *= multiplies on the right, so it equals scale * shift.
    accumulated *= shift;
    EXPECT_EQ(accumulated, scale * shift);
}

TEST(KxMatrix4d, RotationXYZTurnsPointsAsWrittenAndInThatOrder)
{
    struct Case
    {
        const char* name;
        double a, b, c;
        KxVector3d point, expected;
    };
    const Case cases[] = {
        {"x axis turns y to z", kHalfPi, 0, 0, {0, 1, 0}, {0, 0, 1}},
        {"y axis turns z to x", 0, kHalfPi, 0, {0, 0, 1}, {1, 0, 0}},
        {"z axis turns x to y", 0, 0, kHalfPi, {1, 0, 0}, {0, 1, 0}},
        // Rx first: y -> z, then Ry: z -> x. The other order would leave (0, 0, 1).
        {"x before y", kHalfPi, kHalfPi, 0, {0, 1, 0}, {1, 0, 0}},
        // Ry first: x -> -z, then Rz leaves z alone; Rz first would give (0, 1, 0) -> (0, 1, 0).
        {"y before z", 0, kHalfPi, kHalfPi, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectVectorNear(c.point.MultiplyMatrix(KxMatrix4d::RotationXYZ(c.a, c.b, c.c)), c.expected, 1e-15);
    }

    const double a = 0.3;
    // Row 1 is (0, cos, sin, 0) and row 2 is (0, −sin, cos, 0). With row vectors, y turns toward
    // +z.
    ExpectMatrixNear(KxMatrix4d::RotationXYZ(a, 0, 0),
                     KxMatrix4d(1, 0, 0, 0, 0, std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1),
                     1e-15);
}

TEST(KxMatrix4d, InvertUndoesAffineAndPermutationMatrices)
{
    const KxMatrix4d affine = KxMatrix4d::RotationXYZ(0.3, -1.1, 2.0) * KxMatrix4d::Scaling(2, 0.5, 3) *
                              KxMatrix4d::Translation(5, -7, 9);
    // Both product orders must give the identity, which checks the inverse from each side.
    ExpectMatrixNear(affine * affine.Invert(), KxMatrix4d::IDENTITY, 1e-12);
    ExpectMatrixNear(affine.Invert() * affine, KxMatrix4d::IDENTITY, 1e-12);
    const KxVector3d p(1.5, -2.5, 100);
    ExpectVectorNear(p.MultiplyMatrix(affine).MultiplyMatrix(affine.Invert()), p, 1e-12);

    // A zero on the diagonal needs a row exchange.
    const KxMatrix4d swap(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(swap.Invert(), swap);
}

TEST(KxMatrix4d, SingularMatrixInvertsToNaNNotToAWrongFiniteMatrix)
{
    // A zero y scale makes the determinant 0. Every element of the inverse is expected to be NaN.
    const KxMatrix4d flat = KxMatrix4d::Scaling(1, 0, 1);
    const KxMatrix4d inverse = flat.Invert();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(std::isnan(inverse[r][c]));
}

TEST(KxMatrix4d, TransposeAndRotationPart)
{
    const KxMatrix4d rotation = KxMatrix4d::RotationXYZ(0.2, 0.4, 0.6);
    const KxMatrix4d placed = rotation * KxMatrix4d::Translation(1, 2, 3);
    // The transpose swaps [0][3] and [3][0]. Element [0][3] of the transpose is the translation x,
    // which is 1.
    EXPECT_EQ(placed.Transpose()[3][0], placed[0][3]);
    EXPECT_EQ(placed.Transpose()[0][3], 1.0);
    // A pure rotation is orthonormal, so its transpose equals its inverse.
    ExpectMatrixNear(rotation.Transpose(), rotation.Invert(), 1e-15);

    // Keeps only the upper-left 3×3 block, leaving the rotation without its translation.
    const KxMatrix4d part = placed.Extract3x3Matrix();
    EXPECT_EQ(part.GetTrans(), KxVector3d(0, 0, 0));
    ExpectMatrixNear(part, rotation, 1e-15);
}

TEST(KxMatrix4d, ScalingWithTranslationMapsAPackedTextureTile)
{
    // Tile column 3, row 5 at scale 0.25: (u, v) -> ((u + 3) / 4, (v + 5) / 4).
    const double s = 0.25;
    KxMatrix4d m = KxMatrix4d::Scaling(s, s, 1);
    m.SetTrans(3 * s, 5 * s, 0);
    // (0.5 + 3)/4 = 0.875 and (0.5 + 5)/4 = 1.375. The z scale of 1 with no z shift leaves z at 1.
    EXPECT_EQ(KxVector3d(0.5, 0.5, 1).MultiplyMatrix(m), KxVector3d(0.875, 1.375, 1));
}

TEST(KxVector3d, MultiplyMatrixDividesByAProjectiveW)
{
    KxMatrix4d m;
    // This makes w = 2 for every point, so each result is halved.
    m[3][3] = 2;
    EXPECT_EQ(KxVector3d(2, 4, 6).MultiplyMatrix(m), KxVector3d(1, 2, 3));
}

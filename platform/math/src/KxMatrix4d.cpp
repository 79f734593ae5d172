// Products, inverse and the named constructors of KxMatrix4d.
#include <math/KxMatrix4d.h>

#include <cmath>
#include <limits>
#include <utility>

// Constant-initialised, so static objects elsewhere may copy it before main.
const KxMatrix4d KxMatrix4d::IDENTITY;

// Reads sixteen elements, row after row.
KxMatrix4d::KxMatrix4d(const double* elements)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = elements[4 * r + c];
}

// Element (r, c) is row r of this times column c of b; with p · (A · B) = (p · A) · B, A is
// applied first.
KxMatrix4d KxMatrix4d::operator*(const KxMatrix4d& b) const
{
    KxMatrix4d p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            p.m[r][c] = m[r][0] * b.m[0][c] + m[r][1] * b.m[1][c] + m[r][2] * b.m[2][c] + m[r][3] * b.m[3][c];
    return p;
}

KxMatrix4d& KxMatrix4d::operator*=(const KxMatrix4d& b)
{
    *this = *this * b;
    return *this;
}

// Compares element by element with no tolerance; NaN never equals NaN, so the matrix Invert
// returns for a singular input is unequal even to itself.
bool KxMatrix4d::operator==(const KxMatrix4d& b) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != b.m[r][c])
                return false;
    return true;
}

bool KxMatrix4d::operator!=(const KxMatrix4d& b) const
{
    return !(*this == b);
}

KxMatrix4d KxMatrix4d::Invert() const
{
    // Gauss-Jordan elimination with partial pivoting on [this | identity].
    double a[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            a[r][c] = m[r][c];
    KxMatrix4d inv;
    // Each pass makes column col of a into a unit column while applying the same row operations to
    // inv, which starts as the identity.
    for (int col = 0; col < 4; ++col)
    {
        // The largest magnitude on or below the diagonal becomes the pivot, which keeps rounding
        // small.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // A zero or non-finite pivot means the matrix cannot be inverted here, and every element
        // of the result is NaN.
        if (a[pivot][col] == 0.0 || !std::isfinite(a[pivot][col]))
        {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            return KxMatrix4d(nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan);
        }
        // Rows are swapped in a and inv alike, so inv keeps recording every step.
        if (pivot != col)
            for (int c = 0; c < 4; ++c)
            {
                std::swap(a[pivot][c], a[col][c]);
                std::swap(inv.m[pivot][c], inv.m[col][c]);
            }
        // Divides the pivot row so its diagonal element becomes 1.
        const double scale = 1.0 / a[col][col];
        for (int c = 0; c < 4; ++c)
        {
            a[col][c] *= scale;
            inv.m[col][c] *= scale;
        }
        // Clears column col in every other row, above and below, so no back-substitution is
        // needed; after four passes a is the identity and inv the inverse.
        for (int r = 0; r < 4; ++r)
        {
            // Rows already zero in this column need no work.
            if (r == col || a[r][col] == 0.0)
                continue;
            const double f = a[r][col];
            for (int c = 0; c < 4; ++c)
            {
                a[r][c] -= f * a[col][c];
                inv.m[r][c] -= f * inv.m[col][c];
            }
        }
    }
    return inv;
}

KxMatrix4d KxMatrix4d::Transpose() const
{
    KxMatrix4d t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = m[c][r];
    return t;
}

KxMatrix4d KxMatrix4d::Extract3x3Matrix() const
{
    // e starts as the identity, so its fourth row and column stay (0,0,0,1) and the translation is
    // dropped.
    KxMatrix4d e;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            e.m[r][c] = m[r][c];
    return e;
}

KxVector3d KxMatrix4d::GetTrans() const
{
    // For row vectors the translation is the fourth row.
    return KxVector3d(m[3][0], m[3][1], m[3][2]);
}

void KxMatrix4d::SetTrans(double x, double y, double z)
{
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
}

void KxMatrix4d::SetTrans(const KxVector3d& t)
{
    SetTrans(t.x, t.y, t.z);
}

KxMatrix4d KxMatrix4d::Translation(double x, double y, double z)
{
    // Starts from the identity, so only the fourth row changes.
    KxMatrix4d t;
    t.SetTrans(x, y, z);
    return t;
}

KxMatrix4d KxMatrix4d::Translation(const KxVector3d& t)
{
    return Translation(t.x, t.y, t.z);
}

KxMatrix4d KxMatrix4d::Scaling(double x, double y, double z)
{
    // Starts from the identity and replaces only the diagonal.
    KxMatrix4d s;
    s.m[0][0] = x;
    s.m[1][1] = y;
    s.m[2][2] = z;
    return s;
}

KxMatrix4d KxMatrix4d::RotationXYZ(double a, double b, double c)
{
    const double ca = std::cos(a), sa = std::sin(a);
    const double cb = std::cos(b), sb = std::sin(b);
    const double cc = std::cos(c), sc = std::sin(c);
    // Each matrix is written row by row as given in the header.
    const KxMatrix4d rx(1, 0, 0, 0, 0, ca, sa, 0, 0, -sa, ca, 0, 0, 0, 0, 1);
    const KxMatrix4d ry(cb, 0, -sb, 0, 0, 1, 0, 0, sb, 0, cb, 0, 0, 0, 0, 1);
    const KxMatrix4d rz(cc, sc, 0, 0, -sc, cc, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // With row vectors the X rotation acts first, then Y, then Z.
    return rx * ry * rz;
}

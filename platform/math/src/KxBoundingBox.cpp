// Merging and transforming axis-aligned boxes.
#include <math/KxBoundingBox.h>

#include <algorithm>

// A box built from corners is non-empty even when both corners are the same point.
KxBoundingBox::KxBoundingBox(const KxVector3d& min, const KxVector3d& max)
    : mMin(min), mMax(max), mEmpty(false)
{
}

void KxBoundingBox::SetMin(const KxVector3d& min)
{
    mMin = min;
    mEmpty = false;
}

void KxBoundingBox::SetMax(const KxVector3d& max)
{
    mMax = max;
    mEmpty = false;
}

KxVector3d KxBoundingBox::GetCenter() const
{
    if (mEmpty)
        return KxVector3d();
    return (mMin + mMax) * 0.5;
}

std::array<KxVector3d, 8> KxBoundingBox::GetCorners() const
{
    std::array<KxVector3d, 8> corners;
    // Each bit of i picks max over min on one axis: i = 5 has bits 0 and 2 set, giving (max.x,
    // min.y, max.z).
    for (int i = 0; i < 8; ++i)
        corners[i] = KxVector3d((i & 1) ? mMax.x : mMin.x, (i & 2) ? mMax.y : mMin.y, (i & 4) ? mMax.z : mMin.z);
    return corners;
}

void KxBoundingBox::Merge(const KxBoundingBox& other)
{
    if (other.mEmpty)
        return;
    // An empty box takes the other whole, since its zero corners must not count.
    if (mEmpty)
    {
        *this = other;
        return;
    }
    // The other's two corners bound all of it, so merging both is enough.
    Merge(other.mMin);
    Merge(other.mMax);
}

void KxBoundingBox::Merge(const KxVector3d& point)
{
    if (mEmpty)
    {
        // The first point gives a box of zero size at that point.
        mMin = mMax = point;
        mEmpty = false;
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        mMin[i] = std::min(mMin[i], point[i]);
        mMax[i] = std::max(mMax[i], point[i]);
    }
}

void KxBoundingBox::Transform(const KxMatrix4d& m)
{
    if (mEmpty)
        return;
    // The result starts empty, so the first transformed corner sets both of its corners.
    KxBoundingBox result;
    for (const KxVector3d& corner : GetCorners())
        result.Merge(corner.MultiplyMatrix(m));
    *this = result;
}

// Building and growing bounding spheres.
#include <math/KxBoundingSphere.h>

KxBoundingSphere::KxBoundingSphere(const KxVector3d& center, double radius)
    : mCenter(center), mRadius(radius)
{
}

KxBoundingSphere::KxBoundingSphere(const KxBoundingBox& box)
    : mCenter(box.GetCenter()), mRadius(box.IsEmpty() ? 0.0 : (box.GetMax() - box.GetMin()).Length() * 0.5)
{
}

void KxBoundingSphere::ExpandBy(const KxBoundingSphere& other)
{
    if (!other.IsValid())
        return;
    if (!IsValid())
    {
        *this = other;
        return;
    }
    const KxVector3d offset = other.mCenter - mCenter;
    const double distance = offset.Length();
    // The other sphere lies inside this one, so nothing changes.
    if (distance + other.mRadius <= mRadius)
        return;
    // This sphere lies inside the other, which is taken over.
    if (distance + mRadius <= other.mRadius)
    {
        *this = other;
        return;
    }
    // Neither holds the other, so the centres differ (distance > 0).
    const double radius = (mRadius + other.mRadius + distance) * 0.5;
    // The centre moves toward the other by the radius gained: centres 0 and 4 on x with radii 1
    // give radius 3 and a shift of 4·(2/4) = 2, spanning -1 to 5.
    mCenter += offset * ((radius - mRadius) / distance);
    mRadius = radius;
}

KxBoundingBox KxBoundingSphere::GetBoundingBox() const
{
    if (!IsValid())
        return KxBoundingBox();
    // The same half-size on every axis, so the box is a cube.
    const KxVector3d half(mRadius, mRadius, mRadius);
    return KxBoundingBox(mCenter - half, mCenter + half);
}

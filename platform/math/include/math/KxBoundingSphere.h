// A bounding sphere: centre and radius. A default sphere is invalid (radius -1);
// the sphere of a box is its centre with half its diagonal, that of an empty box the
// origin with radius 0.
#pragma once

#include <math/KxBoundingBox.h>
#include <math/KxVector3d.h>

class KxBoundingSphere
{
public:
    // An invalid sphere: centre at the origin, radius -1.
    KxBoundingSphere() = default;
    KxBoundingSphere(const KxVector3d& center, double radius);
    // The sphere around a box.
    explicit KxBoundingSphere(const KxBoundingBox& box);

    bool IsValid() const { return mRadius >= 0.0; }

    const KxVector3d& GetCenter() const { return mCenter; }
    void SetCenter(const KxVector3d& center) { mCenter = center; }
    double GetRadius() const { return mRadius; }
    void SetRadius(double radius) { mRadius = radius; }

    // Grows the sphere to the smallest sphere holding both; an invalid sphere adds
    // nothing and takes over a valid one.
    void ExpandBy(const KxBoundingSphere& other);

    // The cube from centre - radius to centre + radius; empty for an invalid sphere.
    KxBoundingBox GetBoundingBox() const;

private:
    KxVector3d mCenter;
    double mRadius = -1.0;
};

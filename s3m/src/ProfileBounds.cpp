// Geographic bounds of a cache profile's tiles.
#include <s3m/ProfileBounds.h>

#include <common/LocalBoxBounds.h>

// A box not at a geographic position is shifted by position; a box of x 0..10, y 0..5 at (100,
// 200, 0) gives left 100, top 205, right 110, bottom 200.
NerqRect2D ProfileGeoBounds(const KxBoundingBox& box, const NerqPoint3D& position)
{
    if (IsGeographicPosition(position))
        return GeoBoundsOfLocalBox(box, position);
    const KxVector3d offset(position.x, position.y, position.z);
    const KxVector3d min = box.GetMin() + offset, max = box.GetMax() + offset;
    return NerqRect2D(min.x, max.y, max.x, min.y);
}

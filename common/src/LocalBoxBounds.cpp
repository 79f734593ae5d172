// Geographic bounds of a box in a tile set's local frame.
#include <common/LocalBoxBounds.h>

#include <math/KxMathEngine.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSphereRadius = 6378137.0;
constexpr double kPolarRadius = 6356752.314245179;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

} // namespace

bool IsGeographicPosition(const NerqPoint3D& position)
{
    return position.x >= -180.0 && position.x <= 180.0 && position.y >= -90.0 && position.y <= 90.0;
}

KxMatrix4d SphereLocalFrame(const NerqPoint3D& position)
{
    const double lon = position.x * kDegreesToRadians;
    const double lat = position.y * kDegreesToRadians;
    const KxVector3d centre = KxMathEngine::SphericalToCartesian(lon, lat, position.z + kSphereRadius);
    return KxMatrix4d::RotationXYZ(-lat, lon, 0.0) * KxMatrix4d::Translation(centre);
}

KxMatrix4d EllipsoidLocalFrame(const NerqPoint3D& position)
{
    const KxVector3d c = KxMathEngine::WGS84ToCesiumCartesian(position.x * kDegreesToRadians,
                                                               position.y * kDegreesToRadians,
                                                               position.z + kSphereRadius, 1);
    KxVector3d up(c.x / (kSphereRadius * kSphereRadius), c.y / (kSphereRadius * kSphereRadius),
                  c.z / (kPolarRadius * kPolarRadius));
    up.Normalize();
    KxVector3d east(-c.y, c.x, 0.0);
    east.Normalize();
    KxVector3d north = up.CrossProduct(east);
    north.Normalize();
    return KxMatrix4d(east.x, east.y, east.z, 0.0, north.x, north.y, north.z, 0.0, up.x, up.y, up.z, 0.0, c.x, c.y,
                      c.z, 1.0);
}

NerqRect2D GeoBoundsOfLocalBox(const KxBoundingBox& box, const KxMatrix4d& frame)
{
    if (box.IsEmpty())
        return NerqRect2D();
    double west = INFINITY, east = -INFINITY, south = INFINITY, north = -INFINITY;
    for (const KxVector3d& corner : box.GetCorners()) {
        const KxVector3d spherical = KxMathEngine::CartesianToSphericalD(corner.MultiplyMatrix(frame));
        const double lon = spherical.x * kRadiansToDegrees;
        const double lat = spherical.y * kRadiansToDegrees;
        west = std::min(west, lon);
        east = std::max(east, lon);
        south = std::min(south, lat);
        north = std::max(north, lat);
    }
    return NerqRect2D(west, north, east, south);
}

void HeightRangeOfLocalBox(const KxBoundingBox& box, const KxMatrix4d& frame, double& minHeight,
                           double& maxHeight)
{
    minHeight = 0.0;
    maxHeight = 0.0;
    if (box.IsEmpty())
        return;
    minHeight = INFINITY;
    maxHeight = -INFINITY;
    for (const KxVector3d& corner : box.GetCorners()) {
        const double height = KxMathEngine::CartesianToSphericalD(corner.MultiplyMatrix(frame)).z - kSphereRadius;
        minHeight = std::min(minHeight, height);
        maxHeight = std::max(maxHeight, height);
    }
}

// Geographic bounds of a box in a tile set's local frame.
#include <common/LocalBoxBounds.h>

#include <math/KxMathEngine.h>

#include <algorithm>
#include <cmath>

namespace {

// The WGS84 equatorial radius in metres. Both frames add it to the position's height.
constexpr double kSphereRadius = 6378137.0;
// Pi divided by 180.
constexpr double kDegreesToRadians = 0.017453292519943295;

} // namespace

// Longitude in x and latitude in y, both within range with the edges included. Projected
// coordinates in metres fall outside this range.
bool IsGeographicPosition(const NerqPoint3D& position)
{
    return position.x >= -180.0 && position.x <= 180.0 && position.y >= -90.0 && position.y <= 90.0;
}

// A frame on a sphere: the centre is placed at the radius plus the height, and the axes are
// rotated by the longitude and minus the latitude.
KxMatrix4d SphereLocalFrame(const NerqPoint3D& position)
{
    const double lon = position.x * kDegreesToRadians;
    const double lat = position.y * kDegreesToRadians;
    const KxVector3d centre = KxMathEngine::SphericalToCartesian(lon, lat, position.z + kSphereRadius);
    return KxMatrix4d::RotationXYZ(-lat, lon, 0.0) * KxMatrix4d::Translation(centre);
}

// The rows are east, north, up and the origin, so a local point times this matrix gives
// Earth-centred coordinates. North = up × east completes the frame; at longitude 0 and latitude 0,
// (1,0,0) × (0,1,0) gives (0,0,1).
KxMatrix4d EllipsoidLocalFrame(const NerqPoint3D& position)
{
    const double lon = position.x * kDegreesToRadians;
    const double lat = position.y * kDegreesToRadians;
    const KxVector3d c = KxMathEngine::WGS84ToCesiumCartesian(lon, lat, position.z + kSphereRadius, 1);
    // The surface normal from the latitude itself: the gradient of the
    // ellipsoid at a point above it leans off the normal, by millimetres over
    // a kilometre at a height of a kilometre. East stays defined at the poles.
    const KxVector3d up(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
    const KxVector3d east(-std::sin(lon), std::cos(lon), 0.0);
    const KxVector3d north = up.CrossProduct(east);
    return KxMatrix4d(east.x, east.y, east.z, 0.0, north.x, north.y, north.z, 0.0, up.x, up.y, up.z, 0.0, c.x, c.y,
                      c.z, 1.0);
}

// Each of the eight corners is taken to Earth-centred and then geographic coordinates, and the
// extremes are kept. Corners other than the minimum and maximum can reach furthest. The rectangle
// is built as left, top, right, bottom, and an empty box gives a default one.
NerqRect2D GeoBoundsOfLocalBox(const KxBoundingBox& box, const NerqPoint3D& position)
{
    if (box.IsEmpty())
        return NerqRect2D();
    const KxMatrix4d frame = EllipsoidLocalFrame(position);
    double west = INFINITY, east = -INFINITY, south = INFINITY, north = -INFINITY;
    for (const KxVector3d& corner : box.GetCorners()) {
        const KxVector3d geographic = KxMathEngine::CartesianToWGS84(corner.MultiplyMatrix(frame), 1);
        const double lon = geographic.x;
        const double lat = geographic.y;
        west = std::min(west, lon);
        east = std::max(east, lon);
        south = std::min(south, lat);
        north = std::max(north, lat);
    }
    return NerqRect2D(west, north, east, south);
}

// Uses the same corner walk as GeoBoundsOfLocalBox but keeps the ellipsoidal heights instead. An
// empty box gives 0 and 0.
void HeightRangeOfLocalBox(const KxBoundingBox& box, const NerqPoint3D& position, double& minHeight,
                           double& maxHeight)
{
    minHeight = 0.0;
    maxHeight = 0.0;
    if (box.IsEmpty())
        return;
    const KxMatrix4d frame = EllipsoidLocalFrame(position);
    minHeight = INFINITY;
    maxHeight = -INFINITY;
    for (const KxVector3d& corner : box.GetCorners()) {
        const double height = KxMathEngine::CartesianToWGS84(corner.MultiplyMatrix(frame), 1).z;
        minHeight = std::min(minHeight, height);
        maxHeight = std::max(maxHeight, height);
    }
}

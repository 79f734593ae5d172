/*
 * Converts between geographic coordinates and Cartesian points on a sphere of radius kGlobeRadius,
 * and builds the matching local frame at a geographic point.
 */
#include "state/GeoFrame.h"

#include <engine/EngineTypes.h>

#include <cmath>

namespace engine {

namespace {
// Radians per degree.
const double kDegree = 0.017453292519943295;
}

osg::Vec3d GeoToWorld(double longitude, double latitude, double height)
{
    double lon = longitude * kDegree;
    double lat = latitude * kDegree;
    double r = kGlobeRadius + height;
    // Example: (0, 0, 0) gives (0, 0, R) on +Z, longitude 90 gives (R, 0, 0) on +X, and latitude
    // 90 gives (0, R, 0).
    return osg::Vec3d(r * std::cos(lat) * std::sin(lon), r * std::sin(lat), r * std::cos(lat) * std::cos(lon));
}

void WorldToGeo(const osg::Vec3d& point, double& longitude, double& latitude, double& height)
{
    double r = point.length();
    height = r - kGlobeRadius;
    // The centre has no direction, so longitude and latitude become 0 and the height is minus the
    // radius.
    if (r <= 0.0) {
        longitude = latitude = 0.0;
        return;
    }
    // The ratio is clamped because rounding can push it just past ±1, where asin has no value.
    latitude = std::asin(std::max(-1.0, std::min(1.0, point.y() / r))) / kDegree;
    // atan2(x, z) undoes the sin and cos of GeoToWorld and gives a longitude from -180 to 180.
    longitude = std::atan2(point.x(), point.z()) / kDegree;
}

osg::Matrixd EastNorthUpFrame(double longitude, double latitude, double height)
{
    // The rotations written out as rows so that the frame is exactly the converters' one.
    double a = -latitude * kDegree;
    double b = longitude * kDegree;
    osg::Matrixd rx(1, 0, 0, 0,
                    0, std::cos(a), std::sin(a), 0,
                    0, -std::sin(a), std::cos(a), 0,
                    0, 0, 0, 1);
    osg::Matrixd ry(std::cos(b), 0, -std::sin(b), 0,
                    0, 1, 0, 0,
                    std::sin(b), 0, std::cos(b), 0,
                    0, 0, 0, 1);
    // With row vectors the left matrix acts first: a point is tilted about X by the latitude, then
    // turned about Y by the longitude, then moved to the surface point.
    osg::Matrixd frame = rx * ry;
    frame.setTrans(GeoToWorld(longitude, latitude, height));
    return frame;
}

bool IsGeographic(double x, double y)
{
    // Bounds are inclusive, so (180, -90) counts.
    return x >= -180.0 && x <= 180.0 && y >= -90.0 && y <= 90.0;
}

} // namespace engine

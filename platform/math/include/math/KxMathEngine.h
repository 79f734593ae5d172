// Geodesy: positions on the sphere of radius 6378137 (Y is the polar axis) and on the
// WGS84 ellipsoid (Earth-centred, Z polar, as 3D Tiles uses).
#pragma once

#include <math/KxVector3d.h>

class KxMathEngine
{
public:
    // Longitude and latitude in radians, r the distance from the centre:
    // (r·cos lat·sin lon, r·sin lat, r·cos lat·cos lon).
    static KxVector3d SphericalToCartesian(double lon, double lat, double r);
    // The inverse: (lon, lat, r) with the angles in radians. The origin gives (0, 0, 0).
    static KxVector3d CartesianToSphericalD(const KxVector3d& p);

    // Longitude and latitude in radians and r = height + 6378137 to Earth-centred
    // WGS84 coordinates (Z polar). The shape value 1 stands for the WGS84 ellipsoid,
    // the only shape there is; other values are taken as 1.
    static KxVector3d WGS84ToCesiumCartesian(double lon, double lat, double r, int shape);
    // Earth-centred WGS84 coordinates to (longitude, latitude) in degrees and the
    // height above the ellipsoid in metres. Shape as above.
    static KxVector3d CartesianToWGS84(const KxVector3d& p, int shape);
    static KxVector3d CartesianToWGS84(double x, double y, double z, int shape);
};

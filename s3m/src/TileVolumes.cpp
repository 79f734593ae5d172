// Tile bounding volumes as spheres.
#include <s3m/TileVolumes.h>

#include <math/KxBoundingBox.h>
#include <math/KxMathEngine.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Centres the sphere on the middle of the points' axis-aligned box and takes the farthest point as
// its radius. This is not the smallest sphere, but it holds every point.
KxBoundingSphere AroundPoints(const std::vector<KxVector3d>& points)
{
    KxBoundingBox box;
    for (const KxVector3d& p : points)
        box.Merge(p);
    const KxVector3d centre = box.GetCenter();
    double radius = 0.0;
    for (const KxVector3d& p : points)
        radius = std::max(radius, (p - centre).Length());
    return KxBoundingSphere(centre, radius);
}

} // namespace

bool IsFiniteMatrix(const KxMatrix4d& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m[r][c]))
                return false;
    return true;
}

// b holds a centre and then three half-axis vectors, as in a 3D Tiles box. The radius is the
// longest of the eight corners ±x±y±z. For example, axes (1,0,0), (0,2,0) and (0,0,2) give a
// radius of 3.
KxBoundingSphere BoxVolumeToSphere(const double b[12])
{
    const KxVector3d centre(b[0], b[1], b[2]);
    const KxVector3d x(b[3], b[4], b[5]), y(b[6], b[7], b[8]), z(b[9], b[10], b[11]);
    double radius = 0.0;
    for (int i = 0; i < 8; ++i) {
        const KxVector3d corner = x * ((i & 1) ? 1.0 : -1.0) + y * ((i & 2) ? 1.0 : -1.0) + z * ((i & 4) ? 1.0 : -1.0);
        radius = std::max(radius, corner.Length());
    }
    return KxBoundingSphere(centre, radius);
}

// r follows the 3D Tiles region order: west, south, east and north in radians, then the minimum
// and maximum height. The 18 sample points are taken into the tile's frame, and a tile transform
// that cannot be inverted gives an empty sphere.
KxBoundingSphere RegionVolumeToSphere(const double r[6], const KxMatrix4d& tileToEarth)
{
    const KxMatrix4d earthToTile = tileToEarth.Invert();
    if (!IsFiniteMatrix(earthToTile))
        return KxBoundingSphere();
    // Corners and edge midpoints at both heights: a region's sides bulge
    // between its corners.
    std::vector<KxVector3d> points;
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j)
            for (int k = 4; k <= 5; ++k) {
                const double lon = r[0] + (r[2] - r[0]) * i / 2.0;
                const double lat = r[1] + (r[3] - r[1]) * j / 2.0;
                points.push_back(KxMathEngine::WGS84ToCesiumCartesian(lon, lat, r[k] + 6378137.0, 1)
                                     .MultiplyMatrix(earthToTile));
            }
    return AroundPoints(points);
}

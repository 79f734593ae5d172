/*
 * Maps tile keys to geographic extents for a geographic or Web Mercator grid. Each level doubles
 * the columns, and children follow row-major order below their parent.
 */
#include "drawing/Tiling.h"

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

// Latitude in degrees of a Web Mercator row coordinate (0 north edge, 1 south edge of the world).
double MercatorLatitude(double row)
{
    // Example: row 0 gives about 85.05°, row 0.5 gives 0°, row 1 gives about -85.05°.
    return std::atan(std::sinh(kPi * (1.0 - 2.0 * row))) * 180.0 / kPi;
}

} // namespace

std::vector<TileKey> Tiling::Roots() const
{
    // Geographic level 1 is one row of two tiles, and Web Mercator level 1 is two rows of two.
    if (mKind == TilingKind::Geographic)
        return {{1, 0, 0}, {1, 1, 0}};
    return {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}};
}

std::vector<TileKey> Tiling::Children(const TileKey& key)
{
    std::vector<TileKey> children;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
            children.push_back({key.level + 1, key.x * 2 + dx, key.y * 2 + dy});
    return children;
}

TileExtent Tiling::Extent(const TileKey& key) const
{
    TileExtent extent;
    // columns = 2^level. Example: level 1 gives 2 columns of 180° each.
    double columns = std::ldexp(1.0, key.level);
    double size = 360.0 / columns;
    extent.west = -180.0 + key.x * size;
    extent.east = extent.west + size;
    if (mKind == TilingKind::Geographic) {
        // Geographic rows have the same height in degrees as the columns' width. Example: level 1,
        // y 0 spans 90°N to 90°S.
        extent.north = 90.0 - key.y * size;
        extent.south = extent.north - size;
    } else {
        extent.north = MercatorLatitude(key.y / columns);
        extent.south = MercatorLatitude((key.y + 1) / columns);
    }
    return extent;
}

double Tiling::LatitudeAt(const TileKey& key, double v) const
{
    if (mKind == TilingKind::Geographic) {
        TileExtent extent = Extent(key);
        return extent.south + (extent.north - extent.south) * v;
    }
    double columns = std::ldexp(1.0, key.level);
    // Example: v = 0 gives the edge at row y + 1 (south), and v = 1 gives row y (north). Latitude
    // is not linear in v here, which matches the rows of the Mercator image.
    return MercatorLatitude((key.y + 1.0 - v) / columns);
}

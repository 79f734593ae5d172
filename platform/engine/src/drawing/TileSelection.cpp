#include "drawing/TileSelection.h"

#include "drawing/SurfacePatch.h"
#include "state/GeoFrame.h"

#include <algorithm>

namespace {

void Walk(const Tiling& tiling, const TileKey& key, const osg::Vec3d& eye, const TileChoice& choice,
          std::vector<TileKey>& selected)
{
    if (choice.visible && !choice.visible(key))
        return;
    osg::BoundingSphere bound = TileBound(tiling, key);
    double distance = std::max(0.0, (eye - bound.center()).length() - bound.radius());
    bool near = distance < kTileSplitDistance * 2.0 * bound.radius();
    if (near && key.level < tiling.MaxLevel() && (!choice.mayRefine || choice.mayRefine(key))) {
        for (const TileKey& child : Tiling::Children(key))
            Walk(tiling, child, eye, choice, selected);
        return;
    }
    selected.push_back(key);
}

} // namespace

std::vector<TileKey> SelectTiles(const Tiling& tiling, const osg::Vec3d& eye, const TileChoice& choice)
{
    std::vector<TileKey> selected;
    for (const TileKey& root : tiling.Roots())
        Walk(tiling, root, eye, choice, selected);
    return selected;
}

bool BeyondHorizon(const Tiling& tiling, const TileKey& key, const osg::Vec3d& eye)
{
    if (key.level < 3)
        return false;
    // A point of the sphere faces the eye when the eye lies above its tangent plane. The tile's
    // point nearest below the eye (the eye's own place, held inside the tile), its corners, edge
    // middles and centre are tried; tiles are far smaller than a hemisphere once this matters.
    TileExtent extent = tiling.Extent(key);
    double eyeLon, eyeLat, eyeHeight;
    engine::WorldToGeo(eye, eyeLon, eyeLat, eyeHeight);
    auto faces = [&](double lon, double lat) {
        osg::Vec3d p = engine::GeoToWorld(lon, lat, 0.0);
        return (eye - p) * p > 0.0;
    };
    if (faces(std::min(std::max(eyeLon, extent.west), extent.east), std::min(std::max(eyeLat, extent.south), extent.north)))
        return false;
    double midLon = (extent.west + extent.east) / 2;
    for (double v : {0.0, 0.5, 1.0}) {
        double lat = tiling.LatitudeAt(key, v);
        for (double lon : {extent.west, midLon, extent.east})
            if (faces(lon, lat))
                return false;
    }
    return true;
}

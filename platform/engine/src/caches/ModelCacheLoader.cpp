// Model caches: every root tile of the profile becomes a paged level of detail placed in the
// east-north-up frame of the profile's position, so that only tiles near the camera are read.
#include "caches/LayerLoader.h"

#include "caches/CacheProfile.h"
#include "state/GeoFrame.h"
#include "network/HttpClient.h"
#include "drawing/ModelReaders.h"
#include "drawing/TileSanitizer.h"

#include <projection/KxPrjCoordSys.h>

#include <osg/MatrixTransform>
#include <osg/PagedLOD>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// The cache stays drawn, its root tiles read, while its bounding sphere spans at least this many
// pixels of the view: far away it shrinks to a dot before it goes, however large or small it is.
const double kMinCachePixels = 4.0;

std::string ProfileFolder(const std::string& profilePath)
{
    return QFileInfo(QString::fromStdString(profilePath)).absolutePath().toStdString() + "/";
}

std::string Normalised(std::string file)
{
    std::replace(file.begin(), file.end(), '\\', '/');
    return file;
}

// The geographic rectangle of a box in the local frame at a geographic position.
// Longitudes are taken relative to the frame's own, so that a cache across the antimeridian gets a
// rectangle whose left edge lies east of its right edge rather than one around the whole globe.
Rectangle2D GeoBounds(const osg::BoundingBoxd& box, const osg::Matrixd& frame, double longitude)
{
    double west = 360.0, east = -360.0, top = -90.0, bottom = 90.0;
    for (unsigned i = 0; i < 8; ++i) {
        double lon, lat, height;
        engine::WorldToGeo(box.corner(i) * frame, lon, lat, height);
        double offset = std::remainder(lon - longitude, 360.0);
        west = std::min(west, offset);
        east = std::max(east, offset);
        bottom = std::min(bottom, lat);
        top = std::max(top, lat);
    }
    return Rectangle2D(std::remainder(longitude + west, 360.0), top, std::remainder(longitude + east, 360.0), bottom);
}

// A projected position becomes a longitude and latitude through the profile's coordinate system;
// the tiles' local axes are then taken as east, north and up there.
bool ToGeographic(CacheProfile& profile, std::string& error)
{
    KxPrjCoordSys system;
    NerqPoint3D position(profile.x, profile.y, profile.z);
    if (profile.coordinateSystem.empty() ||
        !system.FromXML(NerqUnicodeString().FromStd(profile.coordinateSystem), 0) || !system.IsProjected() ||
        !system.Inverse(&position, 1) || !engine::IsGeographic(position.x, position.y)) {
        error = "the cache position is projected and the profile names no coordinate system to place it with";
        return false;
    }
    profile.x = position.x;
    profile.y = position.y;
    return true;
}

// A cache holds tiles of one kind, the kind its root tiles name; it pages no file of another.
std::optional<TileKind> CacheTileKind(const CacheProfile& profile)
{
    for (const ProfileTile& tile : profile.tiles)
        if (std::optional<TileKind> kind = TileKindOfFile(tile.file))
            return kind;
    return std::nullopt;
}

} // namespace

bool LoadModelCache(const std::string& profilePath, const ServedTiles* served, LoadedLayer& layer, std::string& error)
{
    std::string bytes;
    return ReadProfileBytes(profilePath, bytes, error) && LoadModelCacheBytes(profilePath, bytes, served, layer, error);
}

bool LoadModelCacheBytes(const std::string& profilePath, const std::string& bytes, const ServedTiles* served,
                         LoadedLayer& layer, std::string& error)
{
    RegisterModelReaders();
    CacheProfile profile;
    if (!ParseCacheProfile(bytes, profile, error))
        return false;
    if (!engine::IsGeographic(profile.x, profile.y) && !ToGeographic(profile, error))
        return false;
    osg::Matrixd frame = engine::EastNorthUpFrame(profile.x, profile.y, profile.z);
    osg::ref_ptr<osg::MatrixTransform> placed = new osg::MatrixTransform(frame);
    placed->setName(profilePath);

    std::string folder = served ? served->folder : ProfileFolder(profilePath);
    const std::optional<TileKind> kind = CacheTileKind(profile);
    osg::ref_ptr<osgDB::Options> options =
        served ? ServedTileReadOptions(*served, kind) : LocalTileReadOptions(folder, kind);
    osg::BoundingBoxd all;
    for (const ProfileTile& tile : profile.tiles)
        if (tile.hasBox)
            all.expandBy(tile.box);
    if (!all.valid())
        all.set(osg::Vec3d(-50, -50, 0), osg::Vec3d(50, 50, 50));
    layer.files.clear();
    for (const ProfileTile& tile : profile.tiles) {
        std::string file = Normalised(tile.file);
        if (served && !engine::IsConfinedPath(file)) {
            error = "the cache names a tile outside its folder";
            return false;
        }
        layer.files.push_back(file);
        osg::ref_ptr<osg::PagedLOD> lod = new osg::PagedLOD;
        lod->setFileName(0, folder + (served ? engine::EncodeUrlPath(file) : file));
        lod->setDatabaseOptions(options.get());
        // A root tile without a box of its own is paged by the box of the whole cache, so that it
        // is read only while the cache shows and let go again when it no longer does.
        const osg::BoundingBoxd& box = tile.hasBox ? tile.box : all;
        double radius = box.radius();
        lod->setCenterMode(osg::LOD::USER_DEFINED_CENTER);
        lod->setCenter(box.center());
        lod->setRadius(radius);
        // A tile spans on the screen its share of what the whole cache spans, so each root tile
        // goes when the cache it belongs to shrinks below the least size, not when it alone does.
        lod->setRangeMode(osg::LOD::PIXEL_SIZE_ON_SCREEN);
        const double share = all.radius() > 0.0 ? radius / all.radius() : 1.0;
        lod->setRange(0, float(kMinCachePixels * share), std::numeric_limits<float>::max());
        placed->addChild(lod);
    }
    layer.node = placed;
    layer.bounds = GeoBounds(all, frame, profile.x);
    return true;
}

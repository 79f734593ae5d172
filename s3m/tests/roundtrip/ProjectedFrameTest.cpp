// Caches made from projected tile sets stand in east-north-up metres of the
// WGS84 ellipsoid at their position, as every reader of a cache takes them:
// an OSGB set in a transverse Mercator grid at 22.5° N and an Altizure OBJ
// set in UTM zone 50, each reaching 1 to 2 km from its position, go to S3MB
// and on to 3D Tiles on the ellipsoid, and every vertex lands within a
// centimetre of where PROJ puts its source, Earth-centred; so does the same
// OSGB set with a geographic profile, whose tiles already stand in that frame.
// The cache's geographic bounds and the tileset's root volume hold every
// vertex.
#include "PlacedVertices.h"
#include "S3MTestSupport.h"

#include <s3m/ObjToS3MB.h>
#include <s3m/S3MBTool.h>
#include <tiles3d/ExportDrivers.h>

#include <cache/KxS3MBSCP.h>

#include <testdata/ObjTileSet.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <osgDB/Options>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using columnmatrix::Identity;
using columnmatrix::Point;
using placedvertices::FarthestFromNearest;
using placedvertices::PlacedContent;

// A tile set converted to S3MB: the profile written, and where every vertex
// of the source stands, Earth-centred on the WGS84 ellipsoid.
struct ConvertedSet
{
    ConversionResult cache;
    std::vector<Point> expected;
};

// The vertices of the files in their projected system, moved by `by`, where
// PROJ puts them.
std::vector<Point> ProjectedFilesEarthCentred(const std::vector<std::string>& files, const double by[3],
                                              const char* crs, const osgDB::Options* options = nullptr)
{
    std::vector<Point> projected;
    for (const std::string& file : files)
        for (const Point& p : s3mtest::SceneVertices(file, options))
            projected.push_back({p[0] + by[0], p[1] + by[1], p[2] + by[2]});
    return placedvertices::ProjectedToEarthCentred(projected, crs);
}

testdata::OsgbTileSetOptions FarReachingOsgbSet(const std::string& folder)
{
    testdata::OsgbTileSetOptions options = placedvertices::ProjectedSetOptions(folder + "/osgb", 4);
    options.depth = 1;
    options.tileSize = 700.0;
    return options;
}

ConversionResult OsgbToS3MB(const testdata::OsgbTileSet& set, const std::string& folder)
{
    S3MBTool tool;
    return tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()),
                                  NerqUnicodeString((folder + "/s3mb").c_str()));
}

// CGCS2000's Gauss-Kruger zone at 114° E (transverse Mercator), 62 km west
// of its meridian at 22.5° N: four folders of 700 m, the farthest corner
// 2 km from the position; the finest files page to files never written.
ConvertedSet OsgbInTransverseMercator(const std::string& folder)
{
    testdata::OsgbTileSetOptions options = FarReachingOsgbSet(folder);
    options.position[1] = 2489000.0;
    testdata::OsgbTileSet set;
    std::string error;
    EXPECT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    return {OsgbToS3MB(set, folder), ProjectedFilesEarthCentred(set.files, options.position, "EPSG:4547")};
}

// The same set with a geographic profile at 22.5° N: the producers' offsets
// are east-north-up metres there.
ConvertedSet OsgbWithAGeographicProfile(const std::string& folder)
{
    testdata::OsgbTileSetOptions options = FarReachingOsgbSet(folder);
    options.coordinateSystem.clear();
    options.position[0] = 113.4;
    options.position[1] = 22.5;
    testdata::OsgbTileSet set;
    std::string error;
    EXPECT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    ConvertedSet converted{OsgbToS3MB(set, folder), {}};
    const s3mtest::Geo position{options.position[0], options.position[1], options.position[2]};
    for (const std::string& file : set.files)
        for (const Point& p : s3mtest::SceneVertices(file))
            converted.expected.push_back(s3mtest::LocalFrameToEarthCentred(position, p[0], p[1], p[2]));
    return converted;
}

// UTM zone 50 N at 39.7° N: four by four finest tiles of 350 m.
ConvertedSet ObjInUtmZone(const std::string& folder)
{
    testdata::ObjTileSetOptions options;
    options.folder = folder + "/obj";
    options.tilesPerSide = 4;
    options.trianglesPerTile = 8;
    options.tileSize = 350.0;
    options.textureSize = 4;
    testdata::ObjTileSet set;
    std::string error;
    EXPECT_TRUE(testdata::WriteObjTileSet(options, set, error)) << error;
    ConvertedSet converted;
    // The scene-graph library's reader, not ours; without its turn of Y up to Z up.
    const osg::ref_ptr<osgDB::Options> asStored = new osgDB::Options("noRotation");
    converted.expected = ProjectedFilesEarthCentred(set.tiles, options.origin, "EPSG:32650", asStored.get());
    ObjToS3MB converter;
    converter.SetMetadataPath(NerqUnicodeString(set.metadataPath.c_str()));
    converter.SetOutputPath(NerqUnicodeString((folder + "/s3mb").c_str()));
    converted.cache = converter.Run();
    return converted;
}

struct RoadToS3MB
{
    const char* name;
    ConvertedSet (*convert)(const std::string& folder);
};

std::string FirstFailure(const ConversionResult& result)
{
    return result.failures.empty() ? std::string() : result.failures.front();
}

TEST(ProjectedFrame, EveryVertexLandsWherePROJPutsItsSource)
{
    const placedvertices::ExportOnTheEllipsoid ellipsoid;
    const RoadToS3MB roads[] = {
        {"OSGB in a transverse Mercator grid", &OsgbInTransverseMercator},
        {"OBJ in UTM zone 50", &ObjInUtmZone},
        {"OSGB with a geographic profile", &OsgbWithAGeographicProfile},
    };
    for (const RoadToS3MB& road : roads) {
        SCOPED_TRACE(road.name);
        testdata::TempFolder temp;
        const ConvertedSet set = road.convert(temp.path);
        ASSERT_TRUE(set.cache.ok) << FirstFailure(set.cache);
        const std::vector<Point>& expected = set.expected;
        ASSERT_FALSE(expected.empty());

        KxS3MBSCP profile;
        ASSERT_TRUE(profile.LoadFromFile(NerqUnicodeString(set.cache.profilePath.c_str())));
        const NerqPoint3D position = profile.GetPosition();
        const Point centre = s3mtest::ProjEarthCentred::Get().Forward({position.x, position.y, position.z});
        double reach = 0;
        for (const Point& p : expected)
            reach = std::max(reach, std::hypot(p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]));
        EXPECT_GT(reach, 1000.0) << "the set reaches far enough for a wrong frame to show";
        EXPECT_LT(reach, 2100.0);

        const std::string output = temp.path + "/tiles";
        const ConversionResult tiles = ConvertS3MBTo3DTiles(NerqUnicodeString(set.cache.profilePath.c_str()),
                                                            NerqUnicodeString(output.c_str()));
        ASSERT_TRUE(tiles.ok) << FirstFailure(tiles);
        std::vector<PlacedContent> contents;
        placedvertices::CollectTileset(output + "/tileset.json", Identity(), contents);
        ASSERT_FALSE(contents.empty());
        std::vector<Point> got;
        for (const PlacedContent& content : contents) {
            const std::vector<Point> placed = placedvertices::EarthCentredVertices(content);
            got.insert(got.end(), placed.begin(), placed.end());
        }
        ASSERT_FALSE(got.empty());
        EXPECT_LT(FarthestFromNearest(got, expected), 0.01) << "a vertex lands away from every source vertex";
        EXPECT_LT(FarthestFromNearest(expected, got), 0.01) << "a source vertex is missing";

        rapidjson::Document tileset;
        tileset.Parse(ReadBytes(output + "/tileset.json").c_str());
        ASSERT_TRUE(tileset.IsObject());
        const rapidjson::Value& root = tileset["root"];
        const rapidjson::Value& sphere = root["boundingVolume"]["sphere"];
        const Point rootCentre = columnmatrix::Apply(placedvertices::ReadMatrix(root, "transform"),
                                                     {sphere[0].GetDouble(), sphere[1].GetDouble(), sphere[2].GetDouble()});
        for (const Point& p : got)
            ASSERT_LE(std::hypot(p[0] - rootCentre[0], p[1] - rootCentre[1], p[2] - rootCentre[2]),
                      sphere[3].GetDouble() + 0.01)
                << "a vertex outside the root's volume";

        const std::optional<NerqRect2D> bounds = profile.GetGeoBounds();
        ASSERT_TRUE(bounds);
        const double slack = 1e-7; // about a centimetre
        for (const Point& p : expected) {
            const Point g = s3mtest::ProjEarthCentred::Get().Inverse(p);
            EXPECT_GE(g[0], bounds->left - slack);
            EXPECT_LE(g[0], bounds->right + slack);
            EXPECT_GE(g[1], bounds->bottom - slack);
            EXPECT_LE(g[1], bounds->top + slack);
        }
    }
}

} // namespace

// Real tiles of two oblique-photography producers (binary OSGB of an older
// file version, JPEG textures embedded, paged links to finer files that were
// never handed over, and one root that is a bare node of 62 bytes), set out
// as a user's tile set: each tile the root file of its own folder, listed in
// an XML cache profile without spheres, so every volume comes from the tiles.
// On each of the three OSGB roads every tile with geometry gives a tile file
// holding vertices that the links of the output reach, the links to the
// absent finer files are dropped so that the link check is clean, every tile
// set JSON holds volumes and errors 3D Tiles allows, and the bare root has
// the outcome its road defines. The b3dm output goes on to S3MB and the S3MB
// output on to 3D Tiles, and both come out as sound.
#include "TileBytes.h"

#include <s3m/S3MBTool.h>
#include <tiles3d/ExportDrivers.h>

#include <testdata/ContainerSummary.h>
#include <testdata/LinkCheck.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>
#include <testdata/TileContent.h>

#include <osg/ComputeBoundsVisitor>
#include <osgDB/ReadFile>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct RealTile
{
    const char* producer;
    const char* title;
    bool hasGeometry;
};

const RealTile kTiles[] = {
    {"producer-a", "Tile_+003_+013", false},
    {"producer-a", "Tile_+005_+005_L22_000020t4", true},
    {"producer-a", "Tile_+010_+005_L22_000000t6", true},
    {"producer-a", "Tile_+010_+005_L22_000010t2", true},
    {"producer-a", "Tile_+010_+005_L22_000020t4", true},
    {"producer-a", "Tile_11_L24_00100000", true},
    {"producer-a", "Tile_5_L21_002240t1", true},
    {"producer-b", "Tile_+000_+000", true},
};
const RealTile& kBareRoot = kTiles[0];

// "Data/<title>/<title><extension>": where a tile's root file lies in the
// source set, and where each road writes its tile.
std::string TilePath(const RealTile& tile, const std::string& extension)
{
    return std::string("Data/") + tile.title + "/" + tile.title + extension;
}

// The real tiles copied into `folder` as a user's set; the profile's path.
std::string WriteRealTileSet(const std::string& folder)
{
    testdata::OsgbTileSetOptions options;
    options.folder = folder;
    options.profileSpheres = false;
    std::vector<std::string> names;
    std::vector<osg::BoundingBoxd> boxes;
    for (const RealTile& tile : kTiles) {
        const std::string name = TilePath(tile, ".osgb");
        const fs::path copy = fs::path(folder) / name;
        fs::create_directories(copy.parent_path());
        fs::copy_file(fs::path(VELMOR_SHARED_DATA_DIR) / "osgb-tiles" / tile.producer / (std::string(tile.title) + ".osgb"),
                      copy);
        fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
        // The bounds of each root file give the profile's height range; a
        // root holding nothing is a point.
        const osg::ref_ptr<osg::Node> node = osgDB::readNodeFile(copy.string());
        EXPECT_TRUE(node) << name;
        osg::ComputeBoundsVisitor bounds;
        if (node)
            node->accept(bounds);
        osg::BoundingBoxd box;
        if (bounds.getBoundingBox().valid()) {
            box.expandBy(osg::Vec3d(bounds.getBoundingBox()._min));
            box.expandBy(osg::Vec3d(bounds.getBoundingBox()._max));
        } else {
            box.expandBy(osg::Vec3d());
        }
        names.push_back(name);
        boxes.push_back(box);
    }
    const std::string profile = folder + "/" + options.profileName;
    EXPECT_TRUE(testdata::WriteOsgbProfile(options, names, boxes, profile));
    return profile;
}

// Vertices of a b3dm that the Khronos validator passes, as it counts them.
std::size_t B3dmVertices(const std::string& path, std::string& error)
{
    std::string report;
    if (!ValidateWithKhronos(path, &report)) {
        error = "the validator refuses it: " + report;
        return 0;
    }
    rapidjson::Document document;
    document.Parse(report.c_str());
    if (document.HasParseError() || !document.HasMember("info") || !document["info"].HasMember("totalVertexCount")) {
        error = "no vertex count in the validator's report: " + report;
        return 0;
    }
    return document["info"]["totalVertexCount"].GetUint64();
}

std::size_t PntsPoints(const std::string& path, std::string& error)
{
    testdata::PointCloud points;
    return testdata::ReadPnts(ReadBytes(path), points, error) ? points.count : 0;
}

std::size_t S3mbVertices(const std::string& path, std::string& error)
{
    testdata::ContainerSummary summary;
    if (!testdata::ReadContainerSummary(path, summary, error))
        return 0;
    std::size_t vertices = 0;
    for (const testdata::ContainerSummary::Skeleton& skeleton : summary.skeletons)
        vertices += skeleton.vertices;
    return vertices;
}

ConversionResult ToS3mb(NerqUnicodeString profile, NerqUnicodeString output)
{
    S3MBTool tool;
    return tool.ConvertOSGBToS3MB(profile, output);
}

// Breaks 3D Tiles rules a viewer relies on: a negative sphere radius or
// geometric error anywhere in a tile set JSON.
void CollectBadVolumes(const rapidjson::Value& value, const std::string& where, std::vector<std::string>& bad)
{
    if (value.IsArray()) {
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            CollectBadVolumes(value[i], where, bad);
        return;
    }
    if (!value.IsObject())
        return;
    if (value.HasMember("geometricError") && value["geometricError"].IsNumber() &&
        value["geometricError"].GetDouble() < 0.0)
        bad.push_back(where + ": negative geometric error");
    if (value.HasMember("sphere") && value["sphere"].IsArray() && value["sphere"].Size() == 4 &&
        value["sphere"][3].IsNumber() && value["sphere"][3].GetDouble() < 0.0)
        bad.push_back(where + ": negative sphere radius");
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
        CollectBadVolumes(member->value, where, bad);
}

// The strict check of a 3D Tiles output beyond its links: every tile set
// JSON reached holds volumes and errors 3D Tiles allows, and, with
// `validateContents`, the Khronos validator passes every b3dm reached.
void ExpectSound3DTiles(const std::string& output, const testdata::LinkReport& links, bool validateContents)
{
    for (const std::string& file : links.reached) {
        const std::string extension = fs::path(file).extension().string();
        if (extension == ".b3dm" && validateContents) {
            std::string report;
            EXPECT_TRUE(ValidateWithKhronos(output + "/" + file, &report)) << file << ": " << report;
        }
        if (extension != ".json")
            continue;
        rapidjson::Document document;
        document.Parse(ReadBytes(output + "/" + file).c_str());
        ASSERT_FALSE(document.HasParseError()) << file;
        std::vector<std::string> bad;
        CollectBadVolumes(document, file, bad);
        for (const std::string& line : bad)
            ADD_FAILURE() << line;
    }
}

// The output of a road converted onwards: b3dm to S3MB, S3MB to 3D Tiles.
ConversionResult B3dmToS3mb(NerqUnicodeString tileset, NerqUnicodeString output)
{
    S3MBTool tool;
    return tool.ConvertTilesetToS3M(tileset, output, NerqPoint3D(116.3, 39.9, 50.0), false, false);
}

// What a road does with a root file that holds no geometry.
enum class BareRoot
{
    // A tile holding nothing is written and linked, and the conversion
    // succeeds: the source folder holds nothing either, so nothing is lost,
    // and a viewer following the profile finds the tile it names and draws
    // nothing, as it would from the source.
    EmptyTile,
    // A point cloud of no points is no tile: no file is written, nothing is
    // reported, since the tile was read and nothing is lost, and its folder's
    // JSON is still written and linked, naming no content.
    NoTile,
};

struct Road
{
    const char* name;
    ConversionResult (*convert)(NerqUnicodeString, NerqUnicodeString);
    const char* extension;
    std::size_t (*vertices)(const std::string& path, std::string& error);
    BareRoot bareRoot;
    // The road the output goes on to, if any, and whether that one writes 3D Tiles.
    ConversionResult (*onward)(NerqUnicodeString, NerqUnicodeString);
    bool onwardTo3DTiles;
};

const Road kRoads[] = {
    {"b3dm", &ConvertOSGBTo3DTiles, ".b3dm", &B3dmVertices, BareRoot::EmptyTile, &B3dmToS3mb, false},
    {"pnts", &ConvertOSGBToPnts, ".pnts", &PntsPoints, BareRoot::NoTile, nullptr, false},
    {"s3mb", &ToS3mb, ".s3mb", &S3mbVertices, BareRoot::EmptyTile, &ConvertS3MBTo3DTiles, true},
};

void PrintTo(const Road& road, std::ostream* out)
{
    *out << road.name;
}

class RealOsgbTilesRoads : public ::testing::TestWithParam<Road>
{
};

TEST_P(RealOsgbTilesRoads, EveryTileWithGeometryConvertsAndTheBareRootHasItsRoadsOutcome)
{
    const Road& road = GetParam();
    testdata::TempFolder temp;
    const std::string profile = WriteRealTileSet(temp.path + "/osgb");
    ASSERT_FALSE(HasFailure());
    const std::string output = temp.path + "/out";
    const ConversionResult result =
        road.convert(NerqUnicodeString(profile.c_str()), NerqUnicodeString(output.c_str()));
    ASSERT_FALSE(result.profilePath.empty());
    const testdata::LinkReport links = testdata::CheckLinks(output, result.profilePath);
    EXPECT_TRUE(links.Clean()) << links.Describe();

    // Exactly the root files are reached: no link names a finer file the
    // producer did not hand over.
    std::set<std::string> expected;
    for (const RealTile& tile : kTiles)
        if (tile.hasGeometry || road.bareRoot == BareRoot::EmptyTile)
            expected.insert(TilePath(tile, road.extension));
    std::set<std::string> reached;
    for (const std::string& file : links.reached)
        if (fs::path(file).extension() == road.extension)
            reached.insert(file);
    EXPECT_EQ(reached, expected);

    for (const RealTile& tile : kTiles) {
        SCOPED_TRACE(tile.title);
        const std::string file = output + "/" + TilePath(tile, road.extension);
        if (!tile.hasGeometry && road.bareRoot == BareRoot::NoTile) {
            EXPECT_FALSE(fs::exists(file));
            EXPECT_TRUE(links.reached.count(TilePath(tile, ".json"))) << "its folder is left out";
            continue;
        }
        ASSERT_TRUE(fs::exists(file));
        std::string error;
        const std::size_t vertices = road.vertices(file, error);
        EXPECT_TRUE(error.empty()) << error;
        if (tile.hasGeometry)
            EXPECT_GT(vertices, 0u) << "the tile's geometry is lost";
        else
            EXPECT_EQ(vertices, 0u);
    }

    EXPECT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
    EXPECT_TRUE(result.failures.empty());
    // The b3dm road's contents were validated above, as their vertices were counted.
    ExpectSound3DTiles(output, links, false);

    if (!road.onward)
        return;
    SCOPED_TRACE("converted onwards");
    const std::string onwardOutput = temp.path + "/onward";
    const ConversionResult onward =
        road.onward(NerqUnicodeString(result.profilePath.c_str()), NerqUnicodeString(onwardOutput.c_str()));
    EXPECT_TRUE(onward.ok) << (onward.failures.empty() ? "" : onward.failures.front());
    ASSERT_FALSE(onward.profilePath.empty());
    const testdata::LinkReport onwardLinks = testdata::CheckLinks(onwardOutput, onward.profilePath);
    EXPECT_TRUE(onwardLinks.Clean()) << onwardLinks.Describe();
    if (road.onwardTo3DTiles)
        ExpectSound3DTiles(onwardOutput, onwardLinks, true);
}

INSTANTIATE_TEST_SUITE_P(Roads, RealOsgbTilesRoads, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

} // namespace

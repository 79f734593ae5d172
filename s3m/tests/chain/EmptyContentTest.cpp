// Valid contents that show nothing, among them the b3dm our own OSGB export
// writes for a root file that holds no geometry, convert to S3MB as empty
// tiles: the conversion is ok, the tile's file is written and reached, and a
// parent that adds the content keeps its own geometry.
#include "OutputChecks.h"
#include "TileBytes.h"
#include "TilesetFixtures.h"

#include <s3m/S3MBTool.h>
#include <tiles3d/ExportDrivers.h>

#include <testdata/ContainerSummary.h>
#include <testdata/GltfTiles.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <osg/Group>
#include <osgDB/WriteFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace fixture = tilesetfixture;

namespace {

// The b3dm that our OSGB to 3D Tiles export writes for a tile folder whose
// root file is a bare node, as some producers hand it over: a copy of
// `producerRoot`, or one written here when that is empty.
std::string OwnEmptyB3dm(const std::string& folder, const std::string& producerRoot)
{
    const std::string root = folder + "/osgb/Data/Tile_bare/Tile_bare.osgb";
    fs::create_directories(fs::path(root).parent_path());
    if (producerRoot.empty()) {
        osg::ref_ptr<osg::Group> bare = new osg::Group;
        EXPECT_TRUE(osgDB::writeNodeFile(*bare, root)) << root;
    } else {
        EXPECT_TRUE(fs::copy_file(producerRoot, root)) << producerRoot;
    }
    testdata::OsgbTileSetOptions options;
    const std::string profile = folder + "/osgb/" + options.profileName;
    osg::BoundingBoxd box;
    box.expandBy(osg::Vec3d());
    EXPECT_TRUE(testdata::WriteOsgbProfile(options, {"Data/Tile_bare/Tile_bare.osgb"}, {box}, profile));
    const ConversionResult exported =
        ConvertOSGBTo3DTiles(outputchecks::U(profile), outputchecks::U(folder + "/3dtiles/"));
    EXPECT_TRUE(exported.ok) << (exported.failures.empty() ? "" : exported.failures.front());
    return ReadBytes(folder + "/3dtiles/Data/Tile_bare/Tile_bare.b3dm");
}

std::size_t SkeletonVertices(const std::string& path)
{
    testdata::ContainerSummary summary;
    std::string error;
    EXPECT_TRUE(testdata::ReadContainerSummary(path, summary, error)) << path << ": " << error;
    std::size_t vertices = 0;
    for (const testdata::ContainerSummary::Skeleton& skeleton : summary.skeletons)
        vertices += skeleton.vertices;
    return vertices;
}

TEST(EmptyContent, ValidContentsThatShowNothingConvertAsEmptyTiles)
{
    testdata::TempFolder temp;
    const std::string ownEmpty = OwnEmptyB3dm(temp.path + "/own", "");
    const std::string producerEmpty =
        OwnEmptyB3dm(temp.path + "/producer", VELMOR_SHARED_DATA_DIR "/osgb-tiles/producer-a/Tile_+003_+013.osgb");
    ASSERT_FALSE(ownEmpty.empty());
    ASSERT_FALSE(producerEmpty.empty());
    const struct
    {
        const char* name;
        testdata::Bytes b3dm;
    } cases[] = {
        {"a scene whose node shows no mesh",
         testdata::WrapB3dm(testdata::GltfAssetBuilder().Glb2(
             R"("nodes":[{"name":"nothing here"}],"scenes":[{"nodes":[0]}],"scene":0)"))},
        {"a glb holding only its asset", testdata::WrapB3dm(testdata::WrapGlb2(R"({"asset":{"version":"2.0"}})", {}))},
        {"our own export of a bare root", testdata::Bytes(ownEmpty.begin(), ownEmpty.end())},
        {"our own export of a producer's bare root of 62 bytes",
         testdata::Bytes(producerEmpty.begin(), producerEmpty.end())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const struct
        {
            const char* layout;
            std::string tileset;
            std::string file;       // the file the empty content's tile is written to
            std::size_t vertices;   // that file holds
        } layouts[] = {
            {"the only tile", fixture::Tileset(fixture::Tile("empty.b3dm")), "empty.s3mb", 0},
            {"added to a parent's triangle",
             fixture::Tileset(fixture::Tile("triangle.b3dm", "\"refine\":\"ADD\"," +
                                                                 fixture::Children({fixture::Tile("empty.b3dm")}))),
             "triangle.s3mb", 3},
        };
        for (const auto& layout : layouts) {
            SCOPED_TRACE(layout.layout);
            const std::string in = temp.path + "/in/", out = temp.path + "/out/";
            fs::remove_all(in);
            fs::remove_all(out);
            fixture::WriteFile(in + "empty.b3dm", c.b3dm);
            fixture::WriteFile(in + "triangle.b3dm", fixture::TriangleB3dm());
            fixture::WriteFile(in + "tileset.json", layout.tileset);
            S3MBTool tool;
            const ConversionResult r = tool.ConvertTilesetToS3M(outputchecks::U(in + "tileset.json"), outputchecks::U(out),
                                                                NerqPoint3D(116.3, 39.9, 50.0), true, false);
            EXPECT_TRUE(r.ok) << (r.failures.empty() ? "" : r.failures.front());
            EXPECT_EQ(r.filesWritten, 1);
            EXPECT_EQ(r.filesFailed, 0);
            ASSERT_FALSE(r.profilePath.empty());
            const std::vector<std::string> reached = outputchecks::CheckLinks(r.profilePath);
            EXPECT_EQ(reached, std::vector<std::string>{out + layout.file});
            EXPECT_EQ(SkeletonVertices(out + layout.file), layout.vertices);
        }
    }
}

} // namespace

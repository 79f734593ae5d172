// OSGB to S3MB and on to 3D Tiles on the WGS84 ellipsoid, next to OSGB to 3D
// Tiles directly, on a tile set like those users bring: six folders of five
// levels in a projected system, JPEG textures, finest files paging to files
// their producer never wrote. A viewer following the links from each output reaches every tile.
// On the S3MB road, which re-projects vertex by vertex, every vertex placed in
// Earth-centred coordinates through the tilesets' transforms, the glTF nodes
// and RTC_CENTER lands where PROJ puts its source, and every b3dm passes the
// Khronos validator. (The direct road places a tile's projected offsets in the
// local frame as they are, so it is held to its links here.)
#include "PlacedVertices.h"
#include "S3MTestSupport.h"

#include <s3m/S3MBTool.h>
#include <tiles3d/ExportDrivers.h>

#include <testdata/LinkCheck.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using columnmatrix::Identity;
using columnmatrix::Point;
using placedvertices::CollectTileset;
using placedvertices::EarthCentredVertices;
using placedvertices::FarthestFromNearest;
using placedvertices::PlacedContent;

TEST(OsgbS3mbTilesRoundTrip, EveryTileIsReachedAndLandsWherePROJPutsItsSource)
{
    const placedvertices::ExportOnTheEllipsoid ellipsoid;
    testdata::TempFolder temp;
    const testdata::OsgbTileSetOptions options =
        placedvertices::ProjectedSetOptions(temp.path + "/osgb", 6);
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;

    S3MBTool tool;
    const ConversionResult cache =
        tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString((temp.path + "/s3mb").c_str()));
    ASSERT_TRUE(cache.ok) << (cache.failures.empty() ? "" : cache.failures.front());
    const testdata::LinkReport cacheLinks = testdata::CheckLinks(temp.path + "/s3mb", cache.profilePath);
    EXPECT_TRUE(cacheLinks.Clean()) << cacheLinks.Describe();
    EXPECT_EQ(cacheLinks.ReachedWithExtension(".s3mb"), set.files.size());

    struct Road
    {
        const char* name;
        ConversionResult result;
        const char* folder;
        bool placedByVertex;
    };
    const Road roads[] = {
        {"OSGB to S3MB to 3D Tiles",
         ConvertS3MBTo3DTiles(NerqUnicodeString(cache.profilePath.c_str()), NerqUnicodeString((temp.path + "/tiles").c_str())),
         "/tiles", true},
        {"OSGB to 3D Tiles",
         ConvertOSGBTo3DTiles(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString((temp.path + "/direct").c_str())),
         "/direct", false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(road.result.ok) << (road.result.failures.empty() ? "" : road.result.failures.front());
        const std::string output = temp.path + road.folder;
        const testdata::LinkReport links = testdata::CheckLinks(output, "tileset.json");
        EXPECT_TRUE(links.Clean()) << links.Describe();
        EXPECT_EQ(links.ReachedWithExtension(".b3dm"), set.files.size());

        std::vector<PlacedContent> contents;
        CollectTileset(output + "/tileset.json", Identity(), contents);
        ASSERT_EQ(contents.size(), set.files.size());
        if (!road.placedByVertex)
            continue;
        for (const PlacedContent& content : contents) {
            const fs::path relative = content.file.lexically_relative(output);
            SCOPED_TRACE(relative.string());
            const fs::path source = fs::path(temp.path + "/osgb") / fs::path(relative).replace_extension(".osgb");
            ASSERT_TRUE(fs::exists(source));
            const std::vector<Point> got = EarthCentredVertices(content);
            const std::vector<Point> expected =
                placedvertices::SourceVertices(source.string(), placedvertices::kProjectedSystem, options.position);
            ASSERT_FALSE(got.empty());
            EXPECT_LT(FarthestFromNearest(got, expected), 0.01) << "a vertex lands away from every source vertex";
            EXPECT_LT(FarthestFromNearest(expected, got), 0.01) << "a source vertex is missing";
            std::string report;
            EXPECT_TRUE(ValidateWithKhronos(content.file.string(), &report)) << report;
        }
    }
}

} // namespace

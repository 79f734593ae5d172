// A tile set like those users bring (two folders of five levels in a projected
// system, JPEG textures, finest files paging to files never written), written
// at every file version producers use, converts on all three OSGB roads: the
// links of every output are clean and reach every tile. On the S3MB road,
// which re-projects vertex by vertex, every vertex exported on the WGS84
// ellipsoid lands within a centimetre of where PROJ puts its source; the direct roads, which keep a tile's
// projected offsets in its local frame, write at every version the very tiles
// they write from the current version's files.
#include "PlacedVertices.h"

#include <s3m/S3MBTool.h>
#include <tiles3d/ExportDrivers.h>

#include <testdata/LinkCheck.h>
#include <testdata/OsgbFileVersion.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

using columnmatrix::Identity;
using columnmatrix::Point;
using placedvertices::PlacedContent;

std::string Failure(const ConversionResult& result)
{
    return result.failures.empty() ? std::string() : result.failures.front();
}

// Every file of `extension` under `folder`, by its path relative to it, with its bytes.
std::map<std::string, std::string> TileFiles(const std::string& folder, const std::string& extension)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == extension)
            files[entry.path().lexically_relative(folder).generic_string()] = ReadBytes(entry.path().string());
    return files;
}

// The set in `folder` at `version`: the source's files copied and rewritten.
testdata::OsgbTileSet AtVersion(const testdata::OsgbTileSet& source, const std::string& sourceFolder,
                                const std::string& folder, int version)
{
    fs::create_directories(folder);
    fs::copy(sourceFolder, folder, fs::copy_options::recursive);
    auto moved = [&](const std::string& path) { return folder + path.substr(sourceFolder.size()); };
    testdata::OsgbTileSet set;
    set.profilePath = moved(source.profilePath);
    for (const std::string& file : source.files)
        set.files.push_back(moved(file));
    std::string error;
    EXPECT_TRUE(testdata::RewriteOsgbTileSetAtVersion(set, version, error)) << error;
    return set;
}

TEST(OsgbFileVersionRoads, EveryVersionConvertsOnEveryRoad)
{
    const placedvertices::ExportOnTheEllipsoid ellipsoid;
    testdata::TempFolder temp;
    const testdata::OsgbTileSetOptions options =
        placedvertices::ProjectedSetOptions(temp.path + "/source", 2);
    testdata::OsgbTileSet source;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, source, error)) << error;

    // The current version first: the direct roads' tiles from its files are
    // what every other version must give.
    std::map<std::string, std::string> currentB3dm, currentPnts;
    std::vector<int> versions(testdata::OsgbFileVersionsBegin(), testdata::OsgbFileVersionsEnd());
    std::rotate(versions.begin(), versions.end() - 1, versions.end());
    ASSERT_EQ(versions.front(), testdata::CurrentOsgbFileVersion());
    for (const int version : versions) {
        SCOPED_TRACE("file version " + std::to_string(version));
        const std::string folder = temp.path + "/v" + std::to_string(version);
        const testdata::OsgbTileSet set = AtVersion(source, options.folder, folder + "/osgb", version);
        if (HasFailure())
            return;

        S3MBTool tool;
        const ConversionResult cache = tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()),
                                                              NerqUnicodeString((folder + "/s3mb").c_str()));
        ASSERT_TRUE(cache.ok) << Failure(cache);
        const testdata::LinkReport cacheLinks = testdata::CheckLinks(folder + "/s3mb", cache.profilePath);
        EXPECT_TRUE(cacheLinks.Clean()) << cacheLinks.Describe();
        EXPECT_EQ(cacheLinks.ReachedWithExtension(".s3mb"), set.files.size());
        const ConversionResult onward = ConvertS3MBTo3DTiles(NerqUnicodeString(cache.profilePath.c_str()),
                                                             NerqUnicodeString((folder + "/tiles").c_str()));
        ASSERT_TRUE(onward.ok) << Failure(onward);
        std::vector<PlacedContent> contents;
        placedvertices::CollectTileset(folder + "/tiles/tileset.json", Identity(), contents);
        ASSERT_EQ(contents.size(), set.files.size());
        for (const PlacedContent& content : contents) {
            const fs::path relative = content.file.lexically_relative(folder + "/tiles");
            SCOPED_TRACE(relative.string());
            const fs::path osgb = fs::path(folder + "/osgb") / fs::path(relative).replace_extension(".osgb");
            const std::vector<Point> got = placedvertices::EarthCentredVertices(content);
            const std::vector<Point> expected =
                placedvertices::SourceVertices(osgb.string(), placedvertices::kProjectedSystem, options.position);
            ASSERT_FALSE(got.empty());
            EXPECT_LT(placedvertices::FarthestFromNearest(got, expected), 0.01)
                << "a vertex lands away from its source";
            EXPECT_LT(placedvertices::FarthestFromNearest(expected, got), 0.01) << "a source vertex is missing";
        }

        struct DirectRoad
        {
            const char* name;
            ConversionResult (*convert)(NerqUnicodeString, NerqUnicodeString);
            const char* extension;
            std::map<std::string, std::string>& current;
        };
        const DirectRoad direct[] = {{"b3dm", &ConvertOSGBTo3DTiles, ".b3dm", currentB3dm},
                                     {"pnts", &ConvertOSGBToPnts, ".pnts", currentPnts}};
        for (const DirectRoad& road : direct) {
            SCOPED_TRACE(road.name);
            const std::string output = folder + "/" + road.name;
            const ConversionResult result =
                road.convert(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString(output.c_str()));
            ASSERT_TRUE(result.ok) << Failure(result);
            const testdata::LinkReport links = testdata::CheckLinks(output, "tileset.json");
            EXPECT_TRUE(links.Clean()) << links.Describe();
            EXPECT_GT(links.ReachedWithExtension(road.extension), 0u);
            const std::map<std::string, std::string> tiles = TileFiles(output, road.extension);
            if (version == testdata::CurrentOsgbFileVersion())
                road.current = tiles;
            else
                EXPECT_TRUE(tiles == road.current) << "the tiles differ from the current version's";
        }
    }
}

} // namespace

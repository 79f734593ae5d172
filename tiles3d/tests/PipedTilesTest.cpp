// Named pipes where a converter expects a tile file: a listed root tile and a
// finer tile that a root links to, among good tiles, on the roads from OSGB
// (b3dm, pnts, S3MB) and from S3MB (3D Tiles). Each is named as no regular
// file and never opened (the system's record of opened files shows neither),
// every other tile is converted, and no road reports success.
#include <tiles3d/ExportDrivers.h>

#include "TestApplication.h"
#include "TestFolder.h"

#include <s3m/S3MBTool.h>
#include <testdata/AnsweredFifo.h>
#include <testdata/OpenedFiles.h>
#include <testdata/OsgbTileSet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Which of the set's files a pipe stands for: the second folder's root, which
// the profile lists, and the third folder's finer tile, which its root links to.
constexpr size_t kPipedRoot = 2, kPipedChild = 5;

struct PipedTileRoad {
    const char* name;
    bool fromS3mb;  // reads the S3MB cache made of the set, not the set
    const char* extension;
    // Failures counted: the two pipes, and on the 3D Tiles roads the folder
    // left without its JSON by its piped root.
    int failed;
    std::function<ConversionResult(const std::string& profile, const std::string& out)> convert;
};

const PipedTileRoad kPipedTileRoads[] = {
    {"OSGB to b3dm", false, ".b3dm", 3,
     [](const std::string& profile, const std::string& out) {
         return ConvertOSGBTo3DTiles(NerqUnicodeString(profile.c_str()), NerqUnicodeString(out.c_str()));
     }},
    {"OSGB to pnts", false, ".pnts", 3,
     [](const std::string& profile, const std::string& out) {
         return ConvertOSGBToPnts(NerqUnicodeString(profile.c_str()), NerqUnicodeString(out.c_str()));
     }},
    {"OSGB to S3MB", false, ".s3mb", 2,
     [](const std::string& profile, const std::string& out) {
         return S3MBTool().ConvertOSGBToS3MB(NerqUnicodeString(profile.c_str()), NerqUnicodeString(out.c_str()));
     }},
    {"S3MB to b3dm", true, ".b3dm", 3,
     [](const std::string& profile, const std::string& out) {
         return ConvertS3MBTo3DTiles(NerqUnicodeString(profile.c_str()), NerqUnicodeString(out.c_str()));
     }},
};

int LinesNamingAsNoRegularFile(const std::vector<std::string>& lines, const std::string& file)
{
    return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(file) != std::string::npos && line.find("is no regular file") != std::string::npos;
    }));
}

} // namespace

TEST(PipedTiles, APipeAsTileOrLinkedTileIsNamedAndNeverOpened)
{
    EnsureTestApplication();
    TestFolder source;
    testdata::OsgbTileSetOptions options = testdata::SmallOsgbTileSetOptions(source.Path("in"));
    options.folderCount = 3;
    // Finer tiles are reached by their root's link alone.
    options.childFolder = "Children";
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    ASSERT_EQ(set.files.size(), 6u);
    const std::string cacheFolder = source.Path("cache");
    const std::string cacheProfile =
        S3MBTool().ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString(cacheFolder.c_str()))
            .profilePath;
    ASSERT_FALSE(cacheProfile.empty());

    // A file of the set, or the cache's file made of it.
    const auto fileOf = [&](size_t k, bool inCache) {
        if (!inCache)
            return fs::path(set.files[k]);
        return (fs::path(cacheFolder) / fs::relative(set.files[k], source.Path("in"))).replace_extension(".s3mb");
    };
    std::vector<std::unique_ptr<testdata::AnsweredFifo>> pipes;
    testdata::OpenedFiles opened;
    for (bool inCache : {false, true})
        for (size_t k : {kPipedRoot, kPipedChild}) {
            pipes.push_back(std::make_unique<testdata::AnsweredFifo>(fileOf(k, inCache).string()));
            ASSERT_TRUE(pipes.back()->Made()) << fileOf(k, inCache);
            ASSERT_TRUE(opened.Watch(fileOf(k, inCache).parent_path().string()));
        }

    for (const PipedTileRoad& road : kPipedTileRoads) {
        SCOPED_TRACE(road.name);
        TestFolder out;
        const ConversionResult result = road.convert(road.fromS3mb ? cacheProfile : set.profilePath, out.Path());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.filesFailed, road.failed) << ::testing::PrintToString(result.failures);
        for (size_t k = 0; k < set.files.size(); ++k) {
            const fs::path file = fileOf(k, road.fromS3mb);
            const bool piped = k == kPipedRoot || k == kPipedChild;
            EXPECT_EQ(LinesNamingAsNoRegularFile(result.failures, file.string()), piped ? 1 : 0)
                << file << "\n" << ::testing::PrintToString(result.failures);
            // The root of a piped finer tile is converted; the finer tile of a
            // piped root is never reached.
            const fs::path output =
                (fs::path(out.Path()) / fs::relative(file, road.fromS3mb ? cacheFolder : source.Path("in")))
                    .replace_extension(road.extension);
            EXPECT_EQ(fs::exists(output), !piped && k != kPipedRoot + 1) << output;
        }
    }
    for (const std::string& file : opened.Opened())
        EXPECT_NE(fs::status(file).type(), fs::file_type::fifo) << file;
    for (const auto& pipe : pipes)
        EXPECT_FALSE(pipe->Opened());
}

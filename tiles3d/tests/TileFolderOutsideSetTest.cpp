// A tile folder of an OSGB set that is a symbolic link to a folder elsewhere:
// on every OSGB road it is refused by name, the other folder is converted, and
// nothing in the folder it leads to is opened, not even to be listed.
#include <tiles3d/ExportDrivers.h>

#include "TestFolder.h"
#include "TestApplication.h"

#include <s3m/S3MBTool.h>
#include <testdata/OpenedFiles.h>
#include <testdata/OsgbTileSet.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Moves the folder to `away` and leaves a symbolic link to it in its place;
// gives `away`.
std::string MoveAwayAndLink(const fs::path& folder, const std::string& away)
{
    fs::rename(folder, away);
    fs::create_directory_symlink(away, folder);
    return away;
}

} // namespace

TEST(TileFolderOutsideSet, IsRefusedUnopenedOnEveryRoad)
{
    EnsureTestApplication();

    TestFolder source;
    const testdata::OsgbTileSetOptions options = testdata::SmallOsgbTileSetOptions(source.Path("in"));
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    const fs::path linked = fs::path(set.rootFiles[1]).parent_path();
    testdata::OpenedFiles opened;
    ASSERT_TRUE(opened.Watch(MoveAwayAndLink(linked, source.Path("away"))));

    using Road = std::function<ConversionResult(const NerqUnicodeString&, const NerqUnicodeString&)>;
    struct Case {
        const char* road;
        Road convert;
        const char* extension;
    };
    const Case cases[] = {
        {"b3dm", ConvertOSGBTo3DTiles, ".b3dm"},
        {"pnts", ConvertOSGBToPnts, ".pnts"},
        {"s3mb", [](const NerqUnicodeString& profile,
                    const NerqUnicodeString& out) { return S3MBTool().ConvertOSGBToS3MB(profile, out); },
         ".s3mb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        TestFolder out;
        const ConversionResult result = c.convert(NerqUnicodeString(set.profilePath.c_str()), out.Unicode());
        EXPECT_FALSE(result.ok);
        ASSERT_EQ(result.failures.size(), 1u) << ::testing::PrintToString(result.failures);
        EXPECT_NE(result.failures.front().find(linked.filename().string()), std::string::npos);
        EXPECT_NE(result.failures.front().find("outside the tile set's folder"), std::string::npos);
        const fs::path converted = fs::path(out.Path()) / fs::relative(set.rootFiles[0], options.folder);
        EXPECT_TRUE(fs::exists(fs::path(converted).replace_extension(c.extension))) << converted;
    }
    EXPECT_EQ(opened.Opened(), std::vector<std::string>());
}

// The S3MB road finds the tile folders of a profile lying among its tiles by
// listing: a sub-folder leading out of the set is refused by name, unlisted.
TEST(TileFolderOutsideSet, IsRefusedUnlistedBesideAProfile)
{
    TestFolder source;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(testdata::SmallOsgbTileSetOptions(source.Path("in")), set, error))
        << error;
    const fs::path data = fs::path(set.rootFiles[0]).parent_path().parent_path();
    const fs::path profile = data / "Beside.scp";
    fs::copy_file(set.profilePath, profile);
    fs::copy_file(set.rootFiles[0], data / "Beside.osgb");
    const fs::path linked = fs::path(set.rootFiles[1]).parent_path();
    testdata::OpenedFiles opened;
    ASSERT_TRUE(opened.Watch(MoveAwayAndLink(linked, source.Path("away"))));

    TestFolder out;
    const ConversionResult result = S3MBTool().ConvertOSGBToS3MB(NerqUnicodeString(profile.c_str()), out.Unicode());
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.failures.size(), 1u) << ::testing::PrintToString(result.failures);
    EXPECT_NE(result.failures.front().find(linked.filename().string() + "/: its tile folder leads outside"),
              std::string::npos)
        << result.failures.front();
    EXPECT_TRUE(fs::exists(fs::path(out.Path()) / "Beside.s3mb"));
    EXPECT_EQ(opened.Opened(), std::vector<std::string>());
}

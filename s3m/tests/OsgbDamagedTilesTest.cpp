// Damaged .osgb tiles among good ones on the OSGB -> S3MB road: each fails
// alone with the reader's reason, nothing is written for it, every other tile
// is converted, and the conversion is not called a success. One good tile's
// read throws (out of memory) as well. A good tile whose link leads out of the
// set or to a file of another kind is converted, its link left out by name; a
// tile that is a symbolic link out of the set fails by name; nothing outside
// the set is opened. A good tile whose image file cannot be a texture (its
// header claims more pixels than any, or than it holds; a pipe) is converted
// without it, and the image is named.
#include <s3m/S3MBTool.h>

#include <base/NerqUnicodeString.h>
#include <testdata/DamagedOsgb.h>
#include <testdata/LinkCheck.h>
#include <testdata/OpenedFiles.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>
#include <testdata/ThrowingTileRead.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace {

int TimesNamed(const std::vector<std::string>& failures, const std::string& text)
{
    int named = 0;
    for (const std::string& failure : failures)
        named += failure.find(text) != std::string::npos;
    return named;
}

// Lines naming both texts.
int TimesNamedWith(const std::vector<std::string>& failures, const std::string& text, const std::string& reason)
{
    int named = 0;
    for (const std::string& failure : failures)
        named += failure.find(text) != std::string::npos && failure.find(reason) != std::string::npos;
    return named;
}

bool Converted(testdata::OsgbDamage damage)
{
    const testdata::OsgbDamagePlace place = testdata::OsgbDamagePlaceOf(damage);
    return place == testdata::OsgbDamagePlace::Link || place == testdata::OsgbDamagePlace::ImageFile;
}

} // namespace

TEST(OsgbToS3MB, DamagedTilesFailAloneWithTheirReasons)
{
    testdata::TempFolder temp;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbSetWithDamagedTiles(temp.path + "/in", set, error)) << error;
    testdata::OpenedFiles outside, tileFolder;
    ASSERT_TRUE(outside.Watch(testdata::OsgbSetOutsideFolder(temp.path + "/in")));
    ASSERT_TRUE(tileFolder.Watch(std::filesystem::path(set.rootFiles[0]).parent_path().string()));
    const std::filesystem::path folder = std::filesystem::path(set.rootFiles[0]).parent_path();
    // A finer tile that its folder's root links to.
    const std::filesystem::path throwing = set.files.back();

    // Into the output of an earlier conversion, as a user converting again does.
    const std::string output = temp.path + "/out";
    S3MBTool().ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString(output.c_str()));
    const testdata::ThrowingTileRead outOfMemory(throwing.filename().string());
    S3MBTool tool;
    const ConversionResult result =
        tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString(output.c_str()));
    EXPECT_FALSE(result.ok);
    const int converted = int(std::count_if(std::begin(testdata::kAllOsgbDamages),
                                            std::end(testdata::kAllOsgbDamages), Converted));
    EXPECT_EQ(result.filesFailed, int(std::size(testdata::kAllOsgbDamages)) - converted + 1);
    EXPECT_EQ(result.filesWritten, int(set.files.size()) + converted)
        << "the good tiles, those whose links were left out and the profile";
    const auto written = [&](const std::filesystem::path& source) {
        return (std::filesystem::path(output) / std::filesystem::relative(source, temp.path + "/in"))
            .replace_extension(".s3mb");
    };
    for (const testdata::OsgbDamage damage : testdata::kAllOsgbDamages) {
        SCOPED_TRACE(testdata::OsgbDamageName(damage));
        const std::string name = "Damaged_" + std::to_string(int(damage));
        const std::string reason = testdata::OsgbDamageReason(damage);
        if (testdata::OsgbDamagePlaceOf(damage) == testdata::OsgbDamagePlace::ImageFile)
            EXPECT_EQ(TimesNamedWith(result.failures, name + ".osgb: the image file ", reason), 1);
        else if (Converted(damage))
            EXPECT_EQ(TimesNamedWith(result.failures, name + ".osgb: its link to ", reason), 1);
        else
            EXPECT_EQ(TimesNamed(result.failures, name + ".osgb: " + reason), 1);
        EXPECT_EQ(std::filesystem::exists(written(folder / (name + ".osgb"))), Converted(damage));
    }
    EXPECT_EQ(TimesNamed(result.failures, "cannot read " + throwing.string() + ": out of memory"), 1)
        << ::testing::PrintToString(result.failures);
    EXPECT_FALSE(std::filesystem::exists(written(throwing)));
    // Each failure names its file once: a reader's message is not wrapped
    // again. A link left out names the tile and its link.
    for (const std::string& failure : result.failures) {
        if (failure.find(": its link to ") != std::string::npos)
            continue;
        const size_t name = failure.find(temp.path + "/in/");
        EXPECT_EQ(failure.find(temp.path + "/in/", name + 1), std::string::npos) << failure;
    }

    // The failed tile's parent still links to it, next to the failure reported.
    const testdata::LinkReport links = testdata::CheckLinks(output, "TilesetS3M.scp");
    EXPECT_TRUE(links.outside.empty() && links.unreached.empty() && links.broken.empty()) << links.Describe();
    ASSERT_EQ(links.unresolved.size(), 1u) << links.Describe();
    EXPECT_NE(links.unresolved.front().find(" -> " + written(throwing).filename().string()), std::string::npos)
        << links.unresolved.front();
    EXPECT_EQ(links.ReachedWithExtension(".s3mb"), set.files.size() - 1 + converted);
    EXPECT_EQ(outside.Opened(), std::vector<std::string>());
    for (const std::string& name : tileFolder.Opened())
        EXPECT_TRUE(std::filesystem::path(name).extension() != ".osg" && std::filesystem::path(name).extension() != ".obj")
            << name;
}

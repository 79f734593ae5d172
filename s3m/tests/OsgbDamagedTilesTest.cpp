// Damaged .osgb tiles among good ones on the OSGB -> S3MB road: each fails
// alone with the reader's reason, nothing is written for it, every other tile
// is converted, and the conversion is not called a success. One good tile's
// read throws (out of memory) as well.
#include <s3m/S3MBTool.h>

#include <base/NerqUnicodeString.h>
#include <testdata/DamagedOsgb.h>
#include <testdata/LinkCheck.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>
#include <testdata/ThrowingTileRead.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

int TimesNamed(const std::vector<std::string>& failures, const std::string& text)
{
    int named = 0;
    for (const std::string& failure : failures)
        named += failure.find(text) != std::string::npos;
    return named;
}

} // namespace

TEST(OsgbToS3MB, DamagedTilesFailAloneWithTheirReasons)
{
    testdata::TempFolder temp;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbSetWithDamagedTiles(temp.path + "/in", set, error)) << error;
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
    EXPECT_EQ(result.filesFailed, int(std::size(testdata::kAllOsgbDamages)) + 1);
    EXPECT_EQ(result.filesWritten, int(set.files.size())) << "the good tiles and the profile";
    const auto written = [&](const std::filesystem::path& source) {
        return (std::filesystem::path(output) / std::filesystem::relative(source, temp.path + "/in"))
            .replace_extension(".s3mb");
    };
    for (const testdata::OsgbDamage damage : testdata::kAllOsgbDamages) {
        SCOPED_TRACE(testdata::OsgbDamageName(damage));
        const std::string name = "Damaged_" + std::to_string(int(damage));
        EXPECT_EQ(TimesNamed(result.failures, name + ".osgb: " + testdata::OsgbDamageReason(damage)), 1);
        EXPECT_FALSE(std::filesystem::exists(written(folder / (name + ".osgb"))));
    }
    EXPECT_EQ(TimesNamed(result.failures, "cannot read " + throwing.string() + ": out of memory"), 1)
        << ::testing::PrintToString(result.failures);
    EXPECT_FALSE(std::filesystem::exists(written(throwing)));
    // Each failure names its file once: a reader's message is not wrapped again.
    for (const std::string& failure : result.failures) {
        const size_t name = failure.find(temp.path + "/in/");
        EXPECT_EQ(failure.find(temp.path + "/in/", name + 1), std::string::npos) << failure;
    }

    // The failed tile's parent still links to it, next to the failure reported.
    const testdata::LinkReport links = testdata::CheckLinks(output, "TilesetS3M.scp");
    EXPECT_TRUE(links.outside.empty() && links.unreached.empty() && links.broken.empty()) << links.Describe();
    ASSERT_EQ(links.unresolved.size(), 1u) << links.Describe();
    EXPECT_NE(links.unresolved.front().find(" -> " + written(throwing).filename().string()), std::string::npos)
        << links.unresolved.front();
    EXPECT_EQ(links.ReachedWithExtension(".s3mb"), set.files.size() - 1);
}

// Damaged .osgb tiles among good ones on the OSGB -> S3MB road: each fails
// alone with the reader's reason, nothing is written for it, every other tile
// is converted, and the conversion is not called a success.
#include <s3m/S3MBTool.h>

#include <base/NerqUnicodeString.h>
#include <testdata/DamagedOsgb.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>

#include <filesystem>

TEST(OsgbToS3MB, DamagedTilesFailAloneWithTheirReasons)
{
    testdata::TempFolder temp;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbSetWithDamagedTiles(temp.path + "/in", set, error)) << error;
    const std::filesystem::path folder = std::filesystem::path(set.rootFiles[0]).parent_path();

    S3MBTool tool;
    const std::string output = temp.path + "/out";
    const ConversionResult result =
        tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString(output.c_str()));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.filesFailed, int(std::size(testdata::kAllOsgbDamages)));
    EXPECT_EQ(result.filesWritten, int(set.files.size()) + 1) << "the good tiles and the profile";
    for (const testdata::OsgbDamage damage : testdata::kAllOsgbDamages) {
        SCOPED_TRACE(testdata::OsgbDamageName(damage));
        const std::string name = "Damaged_" + std::to_string(int(damage));
        const std::string expected = name + ".osgb: " + testdata::OsgbDamageReason(damage);
        int named = 0;
        for (const std::string& failure : result.failures)
            named += failure.find(expected) != std::string::npos;
        EXPECT_EQ(named, 1);
        const std::filesystem::path written =
            std::filesystem::path(output) / std::filesystem::relative(folder, temp.path + "/in") / (name + ".s3mb");
        EXPECT_FALSE(std::filesystem::exists(written)) << written;
    }
}

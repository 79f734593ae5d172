// Damaged .osgb tiles among good ones on the OSGB -> b3dm and OSGB -> pnts
// roads: each fails alone with the reader's reason, every other tile is
// converted, and neither conversion is called a success.
#include <tiles3d/ExportDrivers.h>

#include "TestFolder.h"

#include <testdata/DamagedOsgb.h>
#include <testdata/OsgbTileSet.h>

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <functional>

TEST(DamagedTiles, FailAloneWithTheirReasonsOnBothRoads)
{
    static int argc = 1;
    static char name[] = "tiles3d_tests";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);

    TestFolder source;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbSetWithDamagedTiles(source.Path(), set, error)) << error;

    using Road = std::function<ConversionResult(const NerqUnicodeString&, const NerqUnicodeString&)>;
    struct Case {
        const char* road;
        Road convert;
    };
    const Case cases[] = {{"b3dm", ConvertOSGBTo3DTiles}, {"pnts", ConvertOSGBToPnts}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        TestFolder out;
        const ConversionResult result = c.convert(NerqUnicodeString(set.profilePath.c_str()), out.Unicode());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.filesFailed, int(std::size(testdata::kAllOsgbDamages)));
        for (const testdata::OsgbDamage damage : testdata::kAllOsgbDamages) {
            SCOPED_TRACE(testdata::OsgbDamageName(damage));
            const std::string expected =
                "Damaged_" + std::to_string(int(damage)) + ".osgb: " + testdata::OsgbDamageReason(damage);
            int named = 0;
            for (const std::string& failure : result.failures)
                named += failure.find(expected) != std::string::npos;
            EXPECT_EQ(named, 1);
        }
        // Every good tile has its output.
        for (const std::string& file : set.files) {
            std::filesystem::path tile = std::filesystem::path(out.Path()) /
                std::filesystem::relative(file, std::filesystem::path(set.profilePath).parent_path());
            tile.replace_extension(std::string(".") + c.road);
            EXPECT_TRUE(std::filesystem::exists(tile)) << tile;
        }
    }
}

// Damaged .osgb tiles among good ones on the OSGB -> b3dm and OSGB -> pnts
// roads: each fails alone with the reader's reason, every other tile is
// converted, nothing is written for a failed tile, and neither conversion is
// called a success. One good tile's read throws (out of memory) as well.
#include <tiles3d/ExportDrivers.h>

#include "TestFolder.h"

#include <testdata/DamagedOsgb.h>
#include <testdata/LinkCheck.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/ThrowingTileRead.h>

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

int TimesNamed(const std::vector<std::string>& failures, const std::string& text)
{
    int named = 0;
    for (const std::string& failure : failures)
        named += failure.find(text) != std::string::npos;
    return named;
}

} // namespace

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
    // A finer tile that its folder's root links to.
    const std::filesystem::path throwing = set.files.back();

    using Road = std::function<ConversionResult(const NerqUnicodeString&, const NerqUnicodeString&)>;
    struct Case {
        const char* road;
        Road convert;
    };
    const Case cases[] = {{"b3dm", ConvertOSGBTo3DTiles}, {"pnts", ConvertOSGBToPnts}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        TestFolder out;
        // Into the output of an earlier conversion, as a user converting again does.
        c.convert(NerqUnicodeString(set.profilePath.c_str()), out.Unicode());
        const testdata::ThrowingTileRead outOfMemory(throwing.filename().string());
        const ConversionResult result = c.convert(NerqUnicodeString(set.profilePath.c_str()), out.Unicode());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.filesFailed, int(std::size(testdata::kAllOsgbDamages)) + 1);
        for (const testdata::OsgbDamage damage : testdata::kAllOsgbDamages) {
            SCOPED_TRACE(testdata::OsgbDamageName(damage));
            const std::string expected =
                "Damaged_" + std::to_string(int(damage)) + ".osgb: " + testdata::OsgbDamageReason(damage);
            EXPECT_EQ(TimesNamed(result.failures, expected), 1);
        }
        EXPECT_EQ(TimesNamed(result.failures, "cannot read " + throwing.string() + ": out of memory"), 1)
            << ::testing::PrintToString(result.failures);
        // Each failure names its file once: a reader's message is not wrapped again.
        for (const std::string& failure : result.failures) {
            const size_t name = failure.find(source.Path());
            EXPECT_EQ(failure.find(source.Path(), name + 1), std::string::npos) << failure;
        }
        const auto output = [&](const std::filesystem::path& file) {
            std::filesystem::path tile = std::filesystem::path(out.Path()) /
                std::filesystem::relative(file, std::filesystem::path(set.profilePath).parent_path());
            return tile.replace_extension(std::string(".") + c.road);
        };
        // Every good tile has its output; a failed one has none.
        for (const std::string& file : set.files)
            EXPECT_EQ(std::filesystem::exists(output(file)), file != throwing) << output(file);
        for (const testdata::OsgbDamage damage : testdata::kAllOsgbDamages) {
            const std::filesystem::path file =
                std::filesystem::path(set.rootFiles[0]).parent_path() / ("Damaged_" + std::to_string(int(damage)) + ".osgb");
            EXPECT_FALSE(std::filesystem::exists(output(file))) << output(file);
        }
        // The failed tile keeps its place in the tree but names no content.
        const testdata::LinkReport links = testdata::CheckLinks(out.Path(), "tileset.json");
        EXPECT_TRUE(links.Clean()) << links.Describe();
        EXPECT_EQ(links.ReachedWithExtension(std::string(".") + c.road), set.files.size() - 1);
    }
}

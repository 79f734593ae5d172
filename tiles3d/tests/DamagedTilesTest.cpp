// Damaged .osgb tiles among good ones on the OSGB -> b3dm and OSGB -> pnts
// roads: each fails alone with the reader's reason, every other tile is
// converted, nothing is written for a failed tile, and neither conversion is
// called a success. One good tile's read throws (out of memory) as well. A
// good tile whose link leads out of the set or to a file of another kind is
// converted, its link left out by name; a tile that is a symbolic link out of
// the set fails by name; nothing outside the set is opened. A good tile whose
// image file claims more pixels than any texture or than it holds, or is a
// pipe, is converted without it, the image named on the b3dm road; the pnts
// road opens no image file.
#include <tiles3d/ExportDrivers.h>

#include "TestFolder.h"
#include "TestApplication.h"

#include <testdata/DamagedOsgb.h>
#include <testdata/LinkCheck.h>
#include <testdata/OpenedFiles.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/ThrowingTileRead.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// The names of scene files of other kinds than .osgb, which tiles link to.
std::vector<std::string> OtherSceneFiles(const std::vector<std::string>& names)
{
    std::vector<std::string> others;
    for (const std::string& name : names)
        if (std::filesystem::path(name).extension() == ".osg" || std::filesystem::path(name).extension() == ".obj")
            others.push_back(name);
    return others;
}

bool TileFails(testdata::OsgbDamage damage)
{
    const testdata::OsgbDamagePlace place = testdata::OsgbDamagePlaceOf(damage);
    return place != testdata::OsgbDamagePlace::Link && place != testdata::OsgbDamagePlace::ImageFile;
}

bool ImageLeftOut(testdata::OsgbDamage damage)
{
    return testdata::OsgbDamagePlaceOf(damage) == testdata::OsgbDamagePlace::ImageFile;
}

int TileFailures()
{
    return int(std::count_if(std::begin(testdata::kAllOsgbDamages), std::end(testdata::kAllOsgbDamages), TileFails));
}

} // namespace

TEST(DamagedTiles, FailAloneWithTheirReasonsOnBothRoads)
{
    EnsureTestApplication();

    TestFolder source;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbSetWithDamagedTiles(source.Path("in"), set, error)) << error;
    testdata::OpenedFiles outside, tileFolder;
    ASSERT_TRUE(outside.Watch(testdata::OsgbSetOutsideFolder(source.Path("in"))));
    ASSERT_TRUE(tileFolder.Watch(std::filesystem::path(set.rootFiles[0]).parent_path().string()));
    // A finer tile that its folder's root links to.
    const std::filesystem::path throwing = set.files.back();

    using Road = std::function<ConversionResult(const NerqUnicodeString&, const NerqUnicodeString&)>;
    struct Case {
        const char* road;
        Road convert;
        bool takesImages;
    };
    const Case cases[] = {{"b3dm", ConvertOSGBTo3DTiles, true}, {"pnts", ConvertOSGBToPnts, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        // The image files the damaged tiles name: points take no texture, and
        // a pipe is never opened.
        testdata::OpenedFiles images, pipe;
        for (const testdata::OsgbDamage damage : testdata::kAllOsgbDamages) {
            const std::string tile = std::filesystem::path(set.rootFiles[0]).parent_path().string() + "/Damaged_" +
                                     std::to_string(int(damage)) + ".osgb";
            if (ImageLeftOut(damage))
                ASSERT_TRUE((damage == testdata::OsgbDamage::ImageFileIsPipe ? pipe : images)
                                .Watch(testdata::OsgbDamageImageFile(tile, damage)));
        }
        TestFolder out;
        // Into the output of an earlier conversion, as a user converting again does.
        c.convert(NerqUnicodeString(set.profilePath.c_str()), out.Unicode());
        const testdata::ThrowingTileRead outOfMemory(throwing.filename().string());
        const ConversionResult result = c.convert(NerqUnicodeString(set.profilePath.c_str()), out.Unicode());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.filesFailed, TileFailures() + 1);
        for (const testdata::OsgbDamage damage : testdata::kAllOsgbDamages) {
            SCOPED_TRACE(testdata::OsgbDamageName(damage));
            const std::string name = "Damaged_" + std::to_string(int(damage)) + ".osgb: ";
            if (ImageLeftOut(damage))
                EXPECT_EQ(TimesNamedWith(result.failures, name + "the image file ", testdata::OsgbDamageReason(damage)),
                          c.takesImages ? 1 : 0);
            else if (!TileFails(damage))
                EXPECT_EQ(TimesNamedWith(result.failures, name + "its link to ", testdata::OsgbDamageReason(damage)), 1);
            else
                EXPECT_EQ(TimesNamed(result.failures, name + testdata::OsgbDamageReason(damage)), 1);
        }
        EXPECT_EQ(TimesNamed(result.failures, "cannot read " + throwing.string() + ": out of memory"), 1)
            << ::testing::PrintToString(result.failures);
        // Each failure names its file once: a reader's message is not wrapped
        // again. A link left out names the tile and its link.
        for (const std::string& failure : result.failures) {
            if (failure.find(": its link to ") != std::string::npos)
                continue;
            const size_t name = failure.find(source.Path());
            EXPECT_EQ(failure.find(source.Path(), name + 1), std::string::npos) << failure;
        }
        const auto output = [&](const std::filesystem::path& file) {
            std::filesystem::path tile = std::filesystem::path(out.Path()) /
                std::filesystem::relative(file, std::filesystem::path(set.profilePath).parent_path());
            return tile.replace_extension(std::string(".") + c.road);
        };
        // Every good tile has its output, a tile whose link was left out too;
        // a failed one has none.
        for (const std::string& file : set.files)
            EXPECT_EQ(std::filesystem::exists(output(file)), file != throwing) << output(file);
        for (const testdata::OsgbDamage damage : testdata::kAllOsgbDamages) {
            const std::filesystem::path file =
                std::filesystem::path(set.rootFiles[0]).parent_path() / ("Damaged_" + std::to_string(int(damage)) + ".osgb");
            EXPECT_EQ(std::filesystem::exists(output(file)), !TileFails(damage)) << output(file);
        }
        // The failed tile keeps its place in the tree but names no content.
        const testdata::LinkReport links = testdata::CheckLinks(out.Path(), "tileset.json");
        EXPECT_TRUE(links.Clean()) << links.Describe();
        EXPECT_EQ(testdata::SilentlyMissingTiles(source.Path("in"), ".osgb", std::string(".") + c.road, links,
                                                 result.failures),
                  std::vector<std::string>());
        EXPECT_EQ(links.ReachedWithExtension(std::string(".") + c.road),
                  set.files.size() - 1 + std::size(testdata::kAllOsgbDamages) - TileFailures());
        EXPECT_EQ(pipe.Opened(), std::vector<std::string>());
        if (!c.takesImages)
            EXPECT_EQ(images.Opened(), std::vector<std::string>());
    }
    EXPECT_EQ(outside.Opened(), std::vector<std::string>());
    EXPECT_EQ(OtherSceneFiles(tileFolder.Opened()), std::vector<std::string>());
}

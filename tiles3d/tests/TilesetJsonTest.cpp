/*
 * Tests WriteTilesetJson, which turns a CacheProfileInfo into tileset.json, and ChosenRootFiles,
 * which picks the list of root names. SampleInfo gives recognisable numbers, so each one can be
 * traced to its place in the output: the sphere radius becomes the geometric error, the
 * translation goes into the root transform, and each folder sphere becomes a child's bounding
 * sphere and error. The children cases show how names that are missing, leave the output folder,
 * repeat or are not OSGB are counted or refused. A non-finite number makes the write fail without
 * leaving any file.
 */
#include <tiles3d/ExportGlobals.h>
#include <tiles3d/TilesetJson.h>

#include "TestFolder.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>

namespace {

// One folder sphere with one OSGB root name gives exactly one child; the other root name checks
// that it does not become a child when an OSGB name exists.
CacheProfileInfo SampleInfo()
{
    CacheProfileInfo info;
    info.geoBox = KxBoundingBox(KxVector3d(100, 30, -5), KxVector3d(101, 31, 80));
    info.boundingSphere = KxBoundingSphere(KxVector3d(0, 0, 10), 20);
    info.frameTransform = KxMatrix4d::Translation(7, 8, 9);
    info.folderSpheres.Add(KxBoundingSphere(KxVector3d(1, 2, 3), 4.5));
    info.osgbRootFiles.Add(u"Data/Tile_+000_+000/Tile_+000_+000.osgb");
    info.otherRootFiles.Add(u"Data/other.osg");
    return info;
}

rapidjson::Document Parse(const std::string& text)
{
    rapidjson::Document document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

TEST(TilesetJson, TopLevelFile)
{
    TestFolder out;
    ASSERT_TRUE(WriteTilesetJson(u"unused.scp", out.Unicode(), SampleInfo()));
    const std::string text = out.Read("tileset.json");
    // The text must end with a newline and be pretty-printed, with four blanks per level and every
    // array number on a line of its own.
    EXPECT_EQ(text.back(), '\n');
    // Pretty form: four blanks per level, one number per line.
    EXPECT_NE(text.find("{\n    \"asset\": {\n        \"version\": \"0.0\"\n    },"), std::string::npos) << text;
    EXPECT_NE(text.find("\"sphere\": [\n                        1.0,\n                        2.0,\n"
                        "                        3.0,\n                        4.5\n"),
              std::string::npos)
        << text;

    const rapidjson::Document doc = Parse(text);
    const auto& region = doc["properties"]["region"];
    // The region members must come in this order, and their values are the geoBox bounds in
    // degrees and metres.
    const char* keys[] = {"west", "south", "east", "north", "minHeight", "maxHeight"};
    const double values[] = {100, 30, 101, 31, -5, 80};
    int k = 0;
    for (auto m = region.MemberBegin(); m != region.MemberEnd(); ++m, ++k) {
        EXPECT_STREQ(m->name.GetString(), keys[k]);
        EXPECT_EQ(m->value.GetDouble(), values[k]);
    }
    // The top-level geometric error is the bounding sphere's radius, 20.
    EXPECT_EQ(doc["geometricError"].GetDouble(), 20.0);
    const auto& root = doc["root"];
    EXPECT_STREQ(root["refine"].GetString(), "REPLACE");
    // The transform is written column by column, so the translation 7, 8, 9 sits at indices 12 to
    // 14.
    EXPECT_EQ(root["transform"][0].GetDouble(), 1.0);
    EXPECT_EQ(root["transform"][12].GetDouble(), 7.0);
    EXPECT_EQ(root["transform"][14].GetDouble(), 9.0);
    ASSERT_EQ(root["children"].Size(), 1u);
    // The child's content url is the root tile's path with .osgb replaced by .json, and its error
    // is the folder sphere's radius, 4.5.
    EXPECT_STREQ(root["children"][0]["content"]["url"].GetString(), "Data/Tile_+000_+000/Tile_+000_+000.json");
    EXPECT_EQ(root["children"][0]["geometricError"].GetDouble(), 4.5);
}

TEST(TilesetJson, ChildrenNeedANameInsideTheOutputFolder)
{
    // Every name left out is reported, so a conversion that lost a folder does not say ok.
    struct Case { std::vector<const char16_t*> names; size_t spheres; size_t children; size_t refused; bool other; };
    const Case cases[] = {
        {{}, 0, 0, 0, false},                                    // no folders: an empty array
        {{u"a/a.osgb"}, 3, 1, 2, false},                         // more spheres than names
        {{u"../../escape/x.osgb", u"b/b.osgb"}, 2, 1, 1, false}, // a name leaving the output folder
        {{u"b/b.osgb", u"c/c.osgb", u"b/b.osgb"}, 3, 2, 0, false}, // a folder listed twice is one child
        {{u"d/d.osg", u"e/e.obj"}, 2, 0, 2, true},               // names that are not OSGB tiles
    };
    for (const Case& c : cases) {
        CacheProfileInfo info = SampleInfo();
        info.osgbRootFiles.RemoveAll();
        info.otherRootFiles.RemoveAll();
        info.folderSpheres.RemoveAll();
        for (const char16_t* name : c.names)
            (c.other ? info.otherRootFiles : info.osgbRootFiles).Add(name);
        for (size_t i = 0; i < c.spheres; ++i)
            info.folderSpheres.Add(KxBoundingSphere(KxVector3d(), 1));
        TestFolder out;
        std::vector<std::string> refused;
        // The write still succeeds when names are refused; each refusal lands in refused, so the
        // caller can tell that a folder was lost.
        ASSERT_TRUE(WriteTilesetJson(u"", out.Unicode(), info, &refused));
        const rapidjson::Document doc = Parse(out.Read("tileset.json"));
        EXPECT_EQ(doc["root"]["children"].Size(), c.children) << c.names.size();
        EXPECT_EQ(refused.size(), c.refused) << c.names.size();
        // The root keeps its transform even with no children at all.
        EXPECT_TRUE(doc["root"].HasMember("transform"));
    }
}

TEST(TilesetJson, NonFiniteNumbersFailWithoutAFile)
{
    CacheProfileInfo info = SampleInfo();
    info.boundingSphere = KxBoundingSphere(KxVector3d(NAN, 0, 0), 1);
    TestFolder out;
    // A NaN anywhere makes the write fail, and no tileset.json may be left behind.
    EXPECT_FALSE(WriteTilesetJson(u"", out.Unicode(), info));
    EXPECT_FALSE(std::filesystem::exists(out.Path("tileset.json")));
}

TEST(TilesetJson, NameListChoice)
{
    CacheProfileInfo info;
    info.tileFiles.Add(u"t.s3mb");
    // The precedence runs from OSGB root names over other root names to tile files: each list
    // added takes over the first place.
    EXPECT_EQ(ChosenRootFiles(info)[0], NerqUnicodeString(u"t.s3mb"));
    info.otherRootFiles.Add(u"o.osg");
    EXPECT_EQ(ChosenRootFiles(info)[0], NerqUnicodeString(u"o.osg"));
    info.osgbRootFiles.Add(u"r.osgb");
    EXPECT_EQ(ChosenRootFiles(info)[0], NerqUnicodeString(u"r.osgb"));
}

} // namespace

/*
 * Tests that KxS3MBSCP writes a model-cache profile as JSON and reads it back. Most tests build
 * the same filled profile with FullProfile and save it into the per-test folder from
 * TempFolderTest. They then check the file either with rapidjson directly or by loading it into a
 * fresh KxS3MBSCP. Other tests feed hand-written JSON to FromJsonText to find out which malformed
 * members are skipped and which texts are refused. Others check that non-finite numbers block
 * writing, and that a coordinate system survives as an EPSG code plus text.
 */
#include "TempFolderTest.h"

#include <cache/KxS3MBSCP.h>

#include <projection/KxPrjCoordSys.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

namespace fs = std::filesystem;

class S3MBSCPTest : public TempFolderTest {
protected:
    // Reads the whole file as raw bytes so two outputs can be compared exactly; a file that cannot
    // be opened gives an empty string rather than a failure.
    static std::string ReadFile(const NerqUnicodeString& path)
    {
        std::ifstream in(path.ToStd(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

};

// Sets every field the tests look at. The key s3m:FileType is added twice, so readers expect two
// extensions holding the later value; two tile urls get only one box, so the second tile has none;
// one point-cloud layer name is non-ASCII to test UTF-8 round trips.
KxS3MBSCP FullProfile()
{
    KxS3MBSCP scp;
    scp.SetAsset(u"Dravelin");
    scp.SetVersion(1.0f);
    scp.SetDataType(3);
    scp.SetLODType(1);
    scp.SetPyramidSplitType(0);
    scp.AddExtension(u"s3m:FileType", u"OSGBCacheFile");
    scp.AddExtension(u"s3m:RenderMode", u"Normal");
    scp.AddExtension(u"s3m:FileType", u"OSGBFile");
    scp.SetPosition(NerqPoint3D(116.5, 39.9, 50.25));
    scp.SetGeoBounds(NerqRect2D(116.4, 40.0, 116.6, 39.8));
    scp.SetHeightMax(120.5);
    scp.SetHeightMin(-3);
    scp.SetWCategoryMax(7);
    scp.SetPointCloudLayers({u"ground", u"楼"});
    scp.SetAttachFile({u"a.scvd"});
    scp.SetGlobalLevels({14, 15});
    scp.SetTiles(std::vector<NerqUnicodeString>{u"Data/Tile_+000_+000/Tile_+000_+000.s3mb", u"Data/bare.s3mb"},
                 {KxBoundingBox(KxVector3d(-1, -2, -3), KxVector3d(4, 5, 6.125))});
    return scp;
}

// Parses the saved file with rapidjson, not with KxS3MBSCP's own reader, so key names and nesting
// are checked apart from how the class reads them.
TEST_F(S3MBSCPTest, FixedKeysReadByAnIndependentParser)
{
    const NerqUnicodeString path = PathOf("tilesetS3MB.scp");
    ASSERT_TRUE(FullProfile().SaveToJsonFile(path));

    rapidjson::Document doc;
    doc.Parse(ReadFile(path).c_str());
    ASSERT_FALSE(doc.HasParseError());
    const rapidjson::Value& position = doc["position"];
    EXPECT_DOUBLE_EQ(position["x"].GetDouble(), 116.5);
    EXPECT_DOUBLE_EQ(position["y"].GetDouble(), 39.9);
    EXPECT_DOUBLE_EQ(position["z"].GetDouble(), 50.25);
    const rapidjson::Value& tiles = doc["tiles"];
    ASSERT_EQ(tiles.Size(), 2u);
    EXPECT_STREQ(tiles[0]["url"].GetString(), "Data/Tile_+000_+000/Tile_+000_+000.s3mb");
    EXPECT_DOUBLE_EQ(tiles[0]["boundingbox"]["min"]["y"].GetDouble(), -2);
    EXPECT_DOUBLE_EQ(tiles[0]["boundingbox"]["max"]["z"].GetDouble(), 6.125);
    EXPECT_STREQ(tiles[1]["url"].GetString(), "Data/bare.s3mb");
    // A tile without a box must omit the key rather than write an empty box.
    EXPECT_FALSE(tiles[1].HasMember("boundingbox"));
    EXPECT_STREQ(doc["asset"].GetString(), "Dravelin");
    EXPECT_STREQ(doc["extensions"]["s3m:FileType"].GetString(), "OSGBFile");
    EXPECT_EQ(doc["extensions"].MemberCount(), 2u);
    EXPECT_STREQ(doc["pointCloudLayers"][1].GetString(), "楼");
}

// Every value FullProfile sets must load back equal, and fields never set, such as WCategoryMin or
// an unknown extension, must come back absent.
TEST_F(S3MBSCPTest, ProfileReadsBackAsWritten)
{
    const NerqUnicodeString path = PathOf("back.scp");
    ASSERT_TRUE(FullProfile().SaveToJsonFile(path));
    KxS3MBSCP scp;
    ASSERT_TRUE(scp.LoadFromJsonFile(path));

    EXPECT_EQ(scp.GetAsset(), NerqUnicodeString(u"Dravelin"));
    EXPECT_EQ(scp.GetVersion(), 1.0f);
    EXPECT_EQ(scp.GetDataType(), 3);
    EXPECT_EQ(scp.GetLODType(), 1);
    EXPECT_EQ(scp.GetPyramidSplitType(), 0);
    ASSERT_EQ(scp.GetExtensions().size(), 2u);
    EXPECT_EQ(scp.GetExtensions()[0].first, NerqUnicodeString(u"s3m:FileType"));
    EXPECT_EQ(scp.GetExtension(u"s3m:RenderMode"), NerqUnicodeString(u"Normal"));
    EXPECT_FALSE(scp.GetExtension(u"s3m:NEU"));
    EXPECT_EQ(scp.GetPosition(), NerqPoint3D(116.5, 39.9, 50.25));
    EXPECT_EQ(scp.GetGeoBounds(), NerqRect2D(116.4, 40.0, 116.6, 39.8));
    EXPECT_EQ(scp.GetHeightMax(), 120.5);
    EXPECT_EQ(scp.GetHeightMin(), -3.0);
    EXPECT_EQ(scp.GetWCategoryMax(), 7.0);
    EXPECT_FALSE(scp.GetWCategoryMin());
    EXPECT_EQ(scp.GetPointCloudLayers(), (std::vector<NerqUnicodeString>{u"ground", u"楼"}));
    EXPECT_EQ(scp.GetAttachFile(), std::vector<NerqUnicodeString>{u"a.scvd"});
    EXPECT_EQ(scp.GetGlobalLevels(), (std::vector<int>{14, 15}));
    ASSERT_EQ(scp.GetTiles().size(), 2u);
    EXPECT_EQ(scp.GetTiles()[0].box.GetMax(), KxVector3d(4, 5, 6.125));
    EXPECT_TRUE(scp.GetTiles()[1].box.IsEmpty());
}

// SaveToFile must write byte for byte the same text as SaveToJsonFile.
TEST_F(S3MBSCPTest, SaveToFileWritesTheSameJson)
{
    const KxS3MBSCP scp = FullProfile();
    ASSERT_TRUE(scp.SaveToJsonFile(PathOf("json.scp")));
    ASSERT_TRUE(scp.SaveToFile(PathOf("file.scp")));
    EXPECT_EQ(ReadFile(PathOf("json.scp")), ReadFile(PathOf("file.scp")));
}

// Six spoilers each put NaN, +inf or -inf into one field of a valid profile, 18 runs in all;
// writing must fail whole, leaving ToJsonText's output as it was and creating no file.
TEST_F(S3MBSCPTest, NumbersThatAreNotFiniteAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        void (*spoil)(KxS3MBSCP&, double);
    };
    // Captureless lambdas convert to Case's plain function pointer; casting NaN or infinity to
    // float keeps the version non-finite.
    const Case cases[] = {
        {"position", [](KxS3MBSCP& s, double v) { s.SetPosition(NerqPoint3D(v, 0, 0)); }},
        {"bounds", [](KxS3MBSCP& s, double v) { s.SetGeoBounds(NerqRect2D(0, v, 0, 0)); }},
        {"height", [](KxS3MBSCP& s, double v) { s.SetHeightMin(v); }},
        {"category", [](KxS3MBSCP& s, double v) { s.SetWCategoryMax(v); }},
        {"version", [](KxS3MBSCP& s, double v) { s.SetVersion(static_cast<float>(v)); }},
        {"tile box", [](KxS3MBSCP& s, double v) {
             s.SetTiles(std::vector<NerqUnicodeString>{u"t.s3mb"}, {KxBoundingBox(KxVector3d(), KxVector3d(1, 1, v))});
         }},
    };
    for (const Case& c : cases) {
        for (double bad : {nan, inf, -inf}) {
            KxS3MBSCP scp = FullProfile();
            c.spoil(scp, bad);
            std::string text = "untouched";
            EXPECT_FALSE(scp.ToJsonText(text)) << c.what << " " << bad;
            EXPECT_EQ(text, "untouched");
            // Every run uses the same path, so a file left by any earlier run would also fail the
            // exists check.
            const NerqUnicodeString path = PathOf("bad.scp");
            EXPECT_FALSE(scp.SaveToJsonFile(path)) << c.what;
            EXPECT_FALSE(fs::exists(path.ToStd())) << c.what;
        }
    }
}

// Wrong-typed members are dropped one by one while the rest load. Text in y leaves 0. Of five tile
// entries only those with a string url survive, and b's array box reads as empty. The numeric
// extension is dropped, lodType 1.5 stays unset, and "x" in globalLevels is skipped, leaving 3 and
// 4.
TEST_F(S3MBSCPTest, ReaderSkipsWhatItCannotUse)
{
    KxS3MBSCP scp;
    ASSERT_TRUE(scp.FromJsonText(R"({"position": {"x": 500000, "y": "north"},
        "tiles": [{"url": "a.s3mb", "boundingbox": {"min": {"x": 1, "y": 2, "z": 3}, "max": {"x": 4, "y": 5, "z": 6}}},
                  {"boundingbox": {}}, 7, {"url": 5}, {"url": "b.s3mb", "boundingbox": []}],
        "extensions": {"s3m:NEU": "TRUE", "s3m:Bad": 3}, "lodType": 1.5, "globalLevels": [3, "x", 4]})"));
    EXPECT_EQ(scp.GetPosition(), NerqPoint3D(500000, 0, 0));
    ASSERT_EQ(scp.GetTiles().size(), 2u);
    EXPECT_EQ(scp.GetTiles()[0].box.GetMin(), KxVector3d(1, 2, 3));
    EXPECT_EQ(scp.GetTiles()[1].url, NerqUnicodeString(u"b.s3mb"));
    EXPECT_TRUE(scp.GetTiles()[1].box.IsEmpty());
    EXPECT_EQ(scp.GetExtensions().size(), 1u);
    EXPECT_FALSE(scp.GetLODType());
    EXPECT_EQ(scp.GetGlobalLevels(), (std::vector<int>{3, 4}));

    // Text that is empty, cut short, not JSON, or whose root is not an object is refused.
    for (const char* bad : {"", "[1, 2]", "[]", "2", "\"x\"", "null", "{\"tiles\": ", "<DravelinCache/>"})
        EXPECT_FALSE(scp.FromJsonText(bad)) << bad;
    // Members of the wrong types are skipped, not looked into.
    for (const char* wrong : {R"({"position": 2, "tiles": "x", "extensions": [], "geoBounds": null, "coordinateSystem": 2})",
                              R"({"position": [], "tiles": {}, "extensions": "x", "geoBounds": [], "coordinateSystem": [],
                                  "globalLevels": {}, "pointCloudLayers": 2, "attachFiles": null, "asset": 3, "version": "x"})",
                              R"({"position": null, "tiles": [null, [], "x"], "extensions": 2, "geoBounds": "x",
                                  "coordinateSystem": {"epsg": "x", "wkt": 2}, "globalLevels": null})"}) {
        // The earlier load left x at 500000 and two tiles, so these checks also require that
        // nothing carries over into these loads.
        EXPECT_TRUE(scp.FromJsonText(wrong)) << wrong;
        EXPECT_EQ(scp.GetPosition(), NerqPoint3D(0, 0, 0)) << wrong;
        EXPECT_TRUE(scp.GetTiles().empty()) << wrong;
        EXPECT_TRUE(scp.GetExtensions().empty()) << wrong;
        EXPECT_TRUE(scp.GetGlobalLevels().empty()) << wrong;
    }
    EXPECT_TRUE(scp.GetTiles().empty());
    EXPECT_FALSE(scp.LoadFromJsonFile(PathOf("missing.scp")));
}

// Even a default profile writes an empty tiles array and a position object.
TEST_F(S3MBSCPTest, EmptyProfileStillListsTiles)
{
    std::string text;
    ASSERT_TRUE(KxS3MBSCP().ToJsonText(text));
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    ASSERT_TRUE(doc.IsObject());
    EXPECT_TRUE(doc["tiles"].IsArray());
    EXPECT_EQ(doc["tiles"].Size(), 0u);
    EXPECT_TRUE(doc["position"].IsObject());
}

// The system is stored as a code and as text; the text is checked by wrapping it in the element
// FromXML reads and requiring a projected result.
TEST_F(S3MBSCPTest, CoordinateSystemKeptAsCodeAndText)
{
    KxPrjCoordSys crs(4547);
    ASSERT_TRUE(crs.IsValid());
    KxS3MBSCP scp;
    scp.SetCoordSys(&crs);
    const NerqUnicodeString path = PathOf("crs.scp");
    ASSERT_TRUE(scp.SaveToJsonFile(path));
    KxS3MBSCP back;
    ASSERT_TRUE(back.LoadFromJsonFile(path));
    EXPECT_EQ(back.GetCoordSysEPSG(), 4547);
    KxPrjCoordSys fromText;
    const NerqUnicodeString element = NerqUnicodeString(u"<qrl:CoordinateReferenceSystem>") + back.GetCoordSysWKT()
        + NerqUnicodeString(u"</qrl:CoordinateReferenceSystem>");
    EXPECT_TRUE(fromText.FromXML(element, 0));
    EXPECT_TRUE(fromText.IsProjected());

    // Passing nullptr clears both: code -1, empty text.
    scp.SetCoordSys(nullptr);
    EXPECT_EQ(scp.GetCoordSysEPSG(), -1);
    EXPECT_TRUE(scp.GetCoordSysWKT().IsEmpty());
}

TEST_F(S3MBSCPTest, UnwritablePathFails)
{
    // TempFolderTest creates only the test folder, so saving into missing subfolders must fail.
    EXPECT_FALSE(FullProfile().SaveToJsonFile(PathOf("no/such/folder/x.scp")));
}

} // namespace

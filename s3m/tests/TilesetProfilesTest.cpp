// The XML and JSON cache profiles of a converted tileset, read back with
// pugixml and RapidJSON rather than the classes that wrote them.
#include <s3m/ProfileText.h>
#include <s3m/S3MBTool.h>
#include <s3m/TilesetProfiles.h>

#include <testdata/TempFolder.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <rapidjson/document.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// Reads the whole file as text.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Text of the first element along a slash-separated path. A missing element gives an empty string,
// so the mismatch shows in the comparison.
std::string Child(const pugi::xml_node& node, const char* path)
{
    return node.first_element_by_path(path).text().get();
}

// Short form prints six decimals. Trimmed form drops trailing zeros and a bare decimal point, so
// 100.0 becomes "100". Long form prints fifteen decimals.
TEST(ProfileTextTest, NumberForms)
{
    struct Case { double value; const char* shortForm; const char* trimmed; };
    const Case cases[] = {
        {12.5, "12.500000", "12.5"},
        {100.0, "100.000000", "100"},
        {-7.25, "-7.250000", "-7.25"},
        {0.0, "0.000000", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProfileShortNumber(c.value).ToStd(), c.shortForm);
        EXPECT_EQ(ProfileTrimmedNumber(c.value).ToStd(), c.trimmed);
    }
    EXPECT_EQ(ProfileLongNumber(1.5).ToStd(), "1.500000000000000");
}

class TilesetProfileTest : public ::testing::Test
{
protected:
    testdata::TempFolder out;
    // Trailing slash included, as the profile writers receive their folder.
    NerqUnicodeString Folder() const { return NerqUnicodeString().FromStd(out.path + "/"); }
    S3MBTool tool;
};

// With mIsModel set, the profile reports a cache file in batch mode.
TEST_F(TilesetProfileTest, XmlProfileHoldsTheCubeAroundTheUnionSphereAndEveryFile)
{
    tool.mIsModel = true;
    KxBoundingBox box(KxVector3d(-1, -2, -3), KxVector3d(4, 5, 6));
    FileSphereList files = {{"a/b.s3m", KxBoundingSphere(KxVector3d(10, 0, 0), 1)},
                            {"c.s3m", KxBoundingSphere(KxVector3d(1, 2, 3), 4)}};
    ASSERT_TRUE(WriteTilesetS3MProfile(tool, NerqPoint3D(116.5, 39.9, 50), box,
                                       KxBoundingSphere(KxVector3d(10, 20, 30), 2.5), files, Folder()));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((out.path + "/tilesetS3M.scp").c_str()));
    pugi::xml_node root = doc.child("DravelinCache");
    ASSERT_TRUE(root);
    EXPECT_NE(std::string(root.attribute("xmlns:qrl").value()).find("/DravelinCache/vectorltile"), std::string::npos);
    EXPECT_EQ(Child(root, "qrl:FileType"), "OSGBCacheFile");
    EXPECT_EQ(Child(root, "qrl:RenderMode"), "Batch");
    // Heights are the position's height plus the box's z range: 50 + 6 = 56 and 50 - 3 = 47.
    EXPECT_EQ(Child(root, "qrl:HeightRange/qrl:MaxHeight"), "56.000000");
    EXPECT_EQ(Child(root, "qrl:HeightRange/qrl:MinHeight"), "47.000000");
    EXPECT_EQ(Child(root, "qrl:Position/qrl:X"), "116.500000000000000");
    const char* boxNames[] = {"MinX", "MinY", "MinZ", "MaxX", "MaxY", "MaxZ"};
    // The box is the cube around the sphere of centre (10,20,30) and radius 2.5, so x runs from
    // 7.5 to 12.5. Values are in trimmed form.
    const char* boxTexts[] = {"7.5", "17.5", "27.5", "12.5", "22.5", "32.5"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Child(root, (std::string("qrl:BoundingBox/qrl:") + boxNames[i]).c_str()), boxTexts[i]);
    std::vector<std::string> names;
    for (pugi::xml_node f : root.child("qrl:OSGFiles").children("qrl:Files"))
        names.push_back(Child(f, "qrl:FileName"));
    EXPECT_EQ(names, (std::vector<std::string>{"a/b.s3m", "c.s3m"}));
    // Per-file sphere centres use the short six-decimal form.
    EXPECT_EQ(Child(root.child("qrl:OSGFiles").child("qrl:Files"), "qrl:BoundingSphere/qrl:CenterX"), "10.000000");
}

// With no files, the file list element is still written but left empty. A default box gives MaxX
// "0".
TEST_F(TilesetProfileTest, XmlProfileWithoutTilesAndWithTextures)
{
    tool.mHasTextures = true;
    ASSERT_TRUE(WriteTilesetS3MProfile(tool, NerqPoint3D(), KxBoundingBox(), KxBoundingSphere(), {}, Folder()));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((out.path + "/tilesetS3M.scp").c_str()));
    pugi::xml_node root = doc.child("DravelinCache");
    EXPECT_EQ(Child(root, "qrl:FileType"), "OSGBFile");
    EXPECT_EQ(Child(root, "qrl:RenderMode"), "Normal");
    EXPECT_TRUE(root.child("qrl:OSGFiles"));
    EXPECT_FALSE(root.child("qrl:OSGFiles").first_child());
    EXPECT_EQ(Child(root, "qrl:BoundingBox/qrl:MaxX"), "0");
}

TEST_F(TilesetProfileTest, ProfilesThatCannotBeWrittenAreReported)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FileSphereList bad = {{"a.s3m", KxBoundingSphere(KxVector3d(nan, 0, 0), 1)}};
    // A NaN sphere centre makes the XML writer refuse, and no profile file is left behind.
    EXPECT_FALSE(WriteTilesetS3MProfile(tool, NerqPoint3D(), KxBoundingBox(), KxBoundingSphere(), bad, Folder()));
    EXPECT_FALSE(std::filesystem::exists(out.path + "/tilesetS3M.scp"));

    // A folder that does not exist makes both writers report failure.
    const NerqUnicodeString missing = NerqUnicodeString().FromStd(out.path + "/no/such/folder/");
    EXPECT_FALSE(WriteTilesetS3MProfile(tool, NerqPoint3D(), KxBoundingBox(), KxBoundingSphere(), {}, missing));
    NERQ::NerqArray<NerqUnicodeString> files;
    EXPECT_FALSE(WriteTilesetS3MBProfile(tool, NerqPoint3D(), KxBoundingBox(), files, {}, missing));
    files.Add("a.s3mb");
    // One file with one box whose max x is NaN makes the JSON writer refuse.
    std::vector<KxBoundingBox> boxes = {KxBoundingBox(KxVector3d(0, 0, 0), KxVector3d(nan, 1, 1))};
    EXPECT_FALSE(WriteTilesetS3MBProfile(tool, NerqPoint3D(), KxBoundingBox(), files, boxes, Folder()));
}

rapidjson::Document ReadJson(const std::string& path)
{
    rapidjson::Document doc;
    doc.Parse(ReadText(path).c_str());
    return doc;
}

TEST_F(TilesetProfileTest, JsonProfileOfAGeographicPosition)
{
    // Refine ADD shows up as lodType 1.
    tool.mRefineAdd = true;
    NERQ::NerqArray<NerqUnicodeString> files;
    files.Add("Tile_a.s3mb");
    files.Add("sub/Tile_b.s3mb");
    std::vector<KxBoundingBox> boxes = {KxBoundingBox(KxVector3d(-100, -100, 0), KxVector3d(100, 100, 20)),
                                        KxBoundingBox(KxVector3d(0, 0, 0), KxVector3d(10, 10, 10))};
    // The profile takes the union box, (-100,-100,0) to (100,100,20), so the expected bounds are
    // symmetric about the position.
    KxBoundingBox unionBox = boxes[0];
    unionBox.Merge(boxes[1]);
    ASSERT_TRUE(WriteTilesetS3MBProfile(tool, NerqPoint3D(116.5, 39.9, 50), unionBox, files, boxes, Folder()));
    rapidjson::Document doc = ReadJson(out.path + "/tilesetS3MB.scp");
    ASSERT_TRUE(doc.IsObject());
    EXPECT_STREQ(doc["asset"].GetString(), "Dravelin");
    EXPECT_STREQ(doc["extensions"]["s3m:FileType"].GetString(), "OSGBFile");
    EXPECT_EQ(doc["lodType"].GetInt(), 1);
    EXPECT_DOUBLE_EQ(doc["position"]["x"].GetDouble(), 116.5);
    ASSERT_EQ(doc["tiles"].Size(), 2u);
    EXPECT_STREQ(doc["tiles"][1]["url"].GetString(), "sub/Tile_b.s3mb");
    EXPECT_DOUBLE_EQ(doc["tiles"][0]["boundingbox"]["min"]["x"].GetDouble(), -100.0);
    // 100 m east and north of 116.5 E, 39.9 N, 50 m up, on the WGS84 ellipsoid:
    // over the radii of curvature there (the parallel's and the meridian's).
    const double degree = 3.141592653589793 / 180.0;
    // WGS84 semi-major axis and squared eccentricity. w2 is 1 - e2·sin²(latitude), from which both
    // radii of curvature follow.
    const double a = 6378137.0, e2 = 0.00669437999014;
    const double w2 = 1.0 - e2 * std::pow(std::sin(39.9 * degree), 2);
    const double primeVertical = a / std::sqrt(w2), meridian = a * (1.0 - e2) / std::pow(w2, 1.5);
    // Metres become degrees by dividing by the radius at 50 m up. For longitude that is the
    // parallel's radius, the prime vertical radius times the cosine of the latitude.
    const double dLon = 100.0 / ((primeVertical + 50.0) * std::cos(39.9 * degree)) / degree;
    const double dLat = 100.0 / (meridian + 50.0) / degree;
    const rapidjson::Value& b = doc["geoBounds"];
    EXPECT_NEAR(b["left"].GetDouble(), 116.5 - dLon, 1e-7);
    EXPECT_NEAR(b["right"].GetDouble(), 116.5 + dLon, 1e-7);
    EXPECT_NEAR(b["top"].GetDouble(), 39.9 + dLat, 1e-7);
    EXPECT_NEAR(b["bottom"].GetDouble(), 39.9 - dLat, 1e-7);
}

// Without refine ADD there is no lodType. Coordinates far outside degree ranges are treated as
// projected: the box is added straight to the position. For example, left = 500000 - 10 = 499990
// and top = 4400000 + 40 = 4400040.
TEST_F(TilesetProfileTest, JsonProfileOfAProjectedPositionAndOfNoTiles)
{
    NERQ::NerqArray<NerqUnicodeString> files;
    KxBoundingBox box(KxVector3d(-10, -20, 0), KxVector3d(30, 40, 5));
    ASSERT_TRUE(WriteTilesetS3MBProfile(tool, NerqPoint3D(500000, 4400000, 0), box, files, {}, Folder()));
    rapidjson::Document doc = ReadJson(out.path + "/tilesetS3MB.scp");
    ASSERT_TRUE(doc.IsObject());
    EXPECT_FALSE(doc.HasMember("lodType"));
    EXPECT_TRUE(doc["tiles"].IsArray());
    EXPECT_EQ(doc["tiles"].Size(), 0u);
    EXPECT_DOUBLE_EQ(doc["geoBounds"]["left"].GetDouble(), 499990.0);
    EXPECT_DOUBLE_EQ(doc["geoBounds"]["top"].GetDouble(), 4400040.0);
    EXPECT_DOUBLE_EQ(doc["geoBounds"]["right"].GetDouble(), 500030.0);
    EXPECT_DOUBLE_EQ(doc["geoBounds"]["bottom"].GetDouble(), 4399980.0);
}

// 180 E, 90 S sits on the limits but still counts as geographic. Read as projected, bottom would
// be -90 - 1 = -91, beyond 90 in size.
TEST_F(TilesetProfileTest, TheEdgeOfTheGlobeCountsAsGeographic)
{
    NERQ::NerqArray<NerqUnicodeString> files;
    KxBoundingBox box(KxVector3d(-1, -1, 0), KxVector3d(1, 1, 1));
    ASSERT_TRUE(WriteTilesetS3MBProfile(tool, NerqPoint3D(180, -90, 0), box, files, {}, Folder()));
    rapidjson::Document doc = ReadJson(out.path + "/tilesetS3MB.scp");
    ASSERT_TRUE(doc.IsObject());
    EXPECT_LE(std::abs(doc["geoBounds"]["bottom"].GetDouble()), 90.0);
}

} // namespace

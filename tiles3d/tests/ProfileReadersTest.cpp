/*
 * Tests that the profile readers fill a CacheProfileInfo from an XML profile or an S3M
 * description. For an XML profile they check which root files are found and how their paths are
 * stored, one bounding sphere per folder, the overall sphere, and whether a coordinate system is
 * set in the export globals. Each test writes its text into a TestFolder, loads it and reads it.
 * The fixture clears the globals after every test so that a coordinate system read in one test
 * does not carry into the next.
 */
#include <tiles3d/ExportGlobals.h>
#include <tiles3d/ProfileReaders.h>

#include "TestFolder.h"

#include <toolkit/KxMarkup.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ProfileReadersTest : ::testing::Test
{
    // TearDown runs even when an ASSERT ends the test early, so the globals are always reset.
    void TearDown() override { ClearExportGlobals(); }
};

// Has three file entries: a backslashed .osgb path, an upper-case .OSGB entry with a bounding
// sphere, and a .osg entry. It has no coordinate system element.
const char* kOsgbProfile = R"(<?xml version="1.0" encoding="UTF-8"?>
<qrl:SCP xmlns:qrl="http://www.example.com/qrl">
  <qrl:Position><qrl:X>116.3</qrl:X><qrl:Y>39.9</qrl:Y><qrl:Z>50</qrl:Z></qrl:Position>
  <qrl:OSGFiles>
    <qrl:Files><qrl:FileName>Data\Tile_+000_+000\Tile_+000_+000.osgb</qrl:FileName></qrl:Files>
    <qrl:Files><qrl:FileName>Data/B/B.OSGB</qrl:FileName>
      <qrl:BoundingSphere><qrl:CenterX>10</qrl:CenterX><qrl:CenterY>20</qrl:CenterY><qrl:CenterZ>30</qrl:CenterZ><qrl:Radius>5</qrl:Radius></qrl:BoundingSphere>
    </qrl:Files>
    <qrl:Files><qrl:FileName>Data/C/C.osg</qrl:FileName></qrl:Files>
  </qrl:OSGFiles>
</qrl:SCP>
)";

TEST_F(ProfileReadersTest, OsgbProfile)
{
    TestFolder folder;
    folder.Write("Tileset.scp", kOsgbProfile);
    KxMarkup markup;
    ASSERT_TRUE(markup.Load(folder.Unicode("Tileset.scp")));
    CacheProfileInfo info;
    ReadOSGBProfile(markup, info);
    ASSERT_EQ(info.osgbRootFiles.GetSize(), 2u);
    // Backslashes in the stored file name come back as forward slashes.
    EXPECT_EQ(info.osgbRootFiles[0], NerqUnicodeString(u"Data/Tile_+000_+000/Tile_+000_+000.osgb"));
    // The upper-case extension still counts as an OSGB root.
    EXPECT_EQ(info.osgbRootFiles[1], NerqUnicodeString(u"Data/B/B.OSGB"));
    // The .osg entry is kept apart from the OSGB roots.
    ASSERT_EQ(info.otherRootFiles.GetSize(), 1u);
    // One sphere per OSGB folder, each its own: the first folder has none yet.
    ASSERT_EQ(info.folderSpheres.GetSize(), 2u);
    EXPECT_FALSE(info.folderSpheres[0].IsValid());
    EXPECT_EQ(info.folderSpheres[1].GetCenter(), KxVector3d(10, 20, 30));
    // The profile box (5,15,25)-(15,25,35) gives the overall sphere.
    EXPECT_EQ(info.boundingSphere.GetCenter(), KxVector3d(10, 20, 30));
    // The radius is half the box diagonal: sqrt(10²+10²+10²)/2 = sqrt(300)/2 ≈ 8.66, larger than
    // the folder sphere's 5.
    EXPECT_NEAR(info.boundingSphere.GetRadius(), std::sqrt(300.0) / 2, 1e-9);
    // With no coordinate system element, none is set.
    EXPECT_EQ(ProfileCoordSys, nullptr);
}

TEST_F(ProfileReadersTest, OsgbProfileWithCoordinateSystem)
{
    TestFolder folder;
    std::string text = kOsgbProfile;
    // The 10 is the length of "</qrl:SCP>", so the new element goes just before the closing tag.
    text.replace(text.find("</qrl:SCP>"), 10,
                 "<qrl:CoordinateReferenceSystem>EPSG:4547</qrl:CoordinateReferenceSystem></qrl:SCP>");
    folder.Write("Tileset.scp", text);
    KxMarkup markup;
    ASSERT_TRUE(markup.Load(folder.Unicode("Tileset.scp")));
    CacheProfileInfo info;
    ReadOSGBProfile(markup, info);
    ASSERT_NE(ProfileCoordSys, nullptr);
    // This only checks a lower bound on X; the exact projected offset is not pinned.
    EXPECT_GT(ProjectedPositionOffset.x, 100000.0);
    // Resets all three globals checked below: a null coordinate system, a zero offset and the
    // identity matrix.
    ClearExportGlobals();
    EXPECT_EQ(ProfileCoordSys, nullptr);
    EXPECT_EQ(ProjectedPositionOffset, KxVector3d());
    EXPECT_EQ(TilesetFrameMatrix, KxMatrix4d::IDENTITY);
}

// A named system that cannot be read must not leave a projected position to be taken for degrees.
TEST_F(ProfileReadersTest, CoordinateSystemThatCannotBeReadIsRefused)
{
    // `read` is the expected return value and also whether the error text stays empty. `projected`
    // is whether a coordinate system is set afterwards. Empty and self-closing elements read
    // without a system. An unknown code, free text or a nested element makes the read fail.
    struct Case { const char* element; bool read; bool projected; };
    const Case cases[] = {
        {"<qrl:CoordinateReferenceSystem>EPSG:4547</qrl:CoordinateReferenceSystem>", true, true},
        {"<qrl:CoordinateReferenceSystem></qrl:CoordinateReferenceSystem>", true, false},
        {"<qrl:CoordinateReferenceSystem/>", true, false},
        {"<qrl:CoordinateReferenceSystem>EPSG:99999999</qrl:CoordinateReferenceSystem>", false, false},
        {"<qrl:CoordinateReferenceSystem>Gauss-Krueger zone 39</qrl:CoordinateReferenceSystem>", false, false},
        {"<qrl:CoordinateReferenceSystem><qrl:Name>unknown</qrl:Name></qrl:CoordinateReferenceSystem>", false, false},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        std::string text = kOsgbProfile;
        text.replace(text.find("</qrl:SCP>"), 10, std::string(c.element) + "</qrl:SCP>");
        folder.Write("Tileset.scp", text);
        KxMarkup markup;
        ASSERT_TRUE(markup.Load(folder.Unicode("Tileset.scp")));
        CacheProfileInfo info;
        std::string error;
        // With the error pointer given, a message is expected exactly when the read fails.
        EXPECT_EQ(ReadOSGBProfile(markup, info, &error), c.read) << c.element;
        EXPECT_EQ(error.empty(), c.read) << c.element;
        EXPECT_EQ(ProfileCoordSys != nullptr, c.projected) << c.element;
        // This is cleared inside the loop because TearDown runs only once, after all the cases.
        ClearExportGlobals();
    }
}

TEST_F(ProfileReadersTest, S3mDescriptions)
{
    // `xml` is the expected value of the in/out flag. `tiles` is the count expected for both
    // tileFiles and folderSpheres, and `centre` is the first folder sphere's centre.
    struct Case { const char* text; bool xml; bool read; size_t tiles; KxVector3d centre; };
    // In the first case the centre (1,2,3) is the midpoint of the box (0,0,0)-(2,4,6). In the last
    // case the tile is kept for its url, but its centre is the default because min is null and max
    // holds no numbers.
    const Case cases[] = {
        {R"({"position":{"x":116,"y":40,"z":3},"tiles":[{"url":"a.s3mb","boundingbox":{"min":{"x":0,"y":0,"z":0},"max":{"x":2,"y":4,"z":6}}}]})",
         false, true, 1, KxVector3d(1, 2, 3)},
        {R"(<?xml version="1.0"?><qrl:SCP><qrl:OSGFiles><qrl:Files><qrl:FileName>T\a.s3m</qrl:FileName>
            <qrl:BoundingSphere><qrl:CenterX>1</qrl:CenterX><qrl:CenterY>2</qrl:CenterY><qrl:CenterZ>3</qrl:CenterZ><qrl:Radius>1</qrl:Radius></qrl:BoundingSphere>
            </qrl:Files></qrl:OSGFiles></qrl:SCP>)",
         true, true, 1, KxVector3d(1, 2, 3)},
        {"neither JSON nor XML", true, false, 0, KxVector3d()},
        // JSON of the wrong shapes is read as holding nothing.
        {"2", false, true, 0, KxVector3d()},
        {"[]", false, true, 0, KxVector3d()},
        {R"("x")", false, true, 0, KxVector3d()},
        {"null", false, true, 0, KxVector3d()},
        {R"({"tiles":2,"position":[]})", false, true, 0, KxVector3d()},
        {R"({"tiles":[2,null,"x",[],{"url":3,"boundingbox":"x"}],"position":"x"})", false, true, 0, KxVector3d()},
        {R"({"tiles":[{"url":"a.s3mb","boundingbox":{"min":null,"max":{"x":"2","y":[],"z":{}}}}],"position":null})",
         false, true, 1, KxVector3d()},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        folder.Write("d.scp", c.text);
        CacheProfileInfo info;
        // The flag starts opposite to the expected value, so the check below proves the reader set
        // it rather than left it.
        bool isXml = !c.xml;
        EXPECT_EQ(ReadS3MProfile(folder.Unicode("d.scp"), info, isXml), c.read);
        EXPECT_EQ(isXml, c.xml);
        ASSERT_EQ(info.tileFiles.GetSize(), c.tiles);
        ASSERT_EQ(info.folderSpheres.GetSize(), c.tiles);
        if (c.tiles) {
            EXPECT_EQ(info.folderSpheres[0].GetCenter(), c.centre);
            // No backslash is left in a tile path, for example the "T\a.s3m" of the XML case.
            EXPECT_EQ(info.tileFiles[0].Find(u'\\'), -1);
        }
        ClearExportGlobals();
    }
}

} // namespace

// XML point-cloud profile keys carried over into the JSON profile writer.
#include <s3m/PointCloudProfileCopy.h>

#include <cache/KxS3MBSCP.h>
#include <toolkit/KxMarkup.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Wraps the given elements in a root element that declares the qrl prefix, parses the text and
// copies it into a fresh profile, so each test only writes the keys it checks.
KxS3MBSCP Copy(const std::string& body)
{
    KxMarkup xml;
    const std::string doc = "<?xml version=\"1.0\"?>\n<DravelinCache xmlns:qrl=\"http://example.test/c\">" + body +
                            "</DravelinCache>";
    // A parse failure is reported but does not stop the test: the copy still runs on whatever the
    // markup holds.
    EXPECT_TRUE(xml.SetDoc(NerqUnicodeString().FromStd(doc)));
    KxS3MBSCP scp;
    CopyPointCloudProfileToS3MBSCP(xml, &scp);
    return scp;
}

// Turns a missing extension into the text "(none)", so the tests can check both a copied value and
// an absent key with one string comparison.
std::string Extension(const KxS3MBSCP& scp, const char* key)
{
    auto text = scp.GetExtension(key);
    return text ? text->ToStd() : "(none)";
}

TEST(PointCloudProfileCopyTest, CopiesSettingsPositionAndTiles)
{
    const KxS3MBSCP scp = Copy(
        "<qrl:Version>1.00000</qrl:Version><qrl:FileType>PointCloudFile</qrl:FileType>"
        "<qrl:RenderMode>Normal</qrl:RenderMode><qrl:TileSplitType>GLOBAL</qrl:TileSplitType>"
        "<qrl:HeightRange><qrl:MaxHeight>12.5</qrl:MaxHeight><qrl:MinHeight>-3</qrl:MinHeight></qrl:HeightRange>"
        "<qrl:NEU>TRUE</qrl:NEU><qrl:ProcessType>Add</qrl:ProcessType>"
        "<qrl:Position><qrl:X>116.5</qrl:X><qrl:Y>39.9</qrl:Y><qrl:Z>50</qrl:Z></qrl:Position>"
        "<qrl:Bounds><qrl:Left>116.4</qrl:Left><qrl:Top>40</qrl:Top><qrl:Right>116.6</qrl:Right>"
        "<qrl:Bottom>39.8</qrl:Bottom></qrl:Bounds>"
        "<qrl:OSGFiles><qrl:Files><qrl:FileName>a.s3mb</qrl:FileName><qrl:BoundingSphere>"
        "<qrl:CenterX>1</qrl:CenterX><qrl:CenterY>2</qrl:CenterY><qrl:CenterZ>3</qrl:CenterZ>"
        "<qrl:Radius>1</qrl:Radius></qrl:BoundingSphere></qrl:Files>"
        "<qrl:Files><qrl:FileName>b.s3mb</qrl:FileName><qrl:BoundingSphere><qrl:CenterX>0</qrl:CenterX>"
        "<qrl:CenterY>0</qrl:CenterY><qrl:CenterZ>0</qrl:CenterZ><qrl:Radius>2</qrl:Radius></qrl:BoundingSphere>"
        "</qrl:Files><qrl:FileName>c.s3mb</qrl:FileName></qrl:OSGFiles>"
        "<qrl:Levels><qrl:Level>3</qrl:Level><qrl:Level>10</qrl:Level></qrl:Levels>");
    // Asserted first because the next line dereferences the version.
    ASSERT_TRUE(scp.GetVersion());
    EXPECT_FLOAT_EQ(*scp.GetVersion(), 1.0f);
    EXPECT_EQ(Extension(scp, "s3m:FileType"), "PointCloudFile");
    EXPECT_EQ(Extension(scp, "s3m:TileSplitType"), "GLOBAL");
    // NEU stands before ProcessType in the profiles we write: both are copied.
    EXPECT_EQ(Extension(scp, "s3m:NEU"), "TRUE");
    EXPECT_EQ(Extension(scp, "s3m:ProcessType"), "Add");
    EXPECT_DOUBLE_EQ(*scp.GetHeightMax(), 12.5);
    EXPECT_DOUBLE_EQ(*scp.GetHeightMin(), -3.0);
    EXPECT_DOUBLE_EQ(scp.GetPosition().y, 39.9);
    ASSERT_TRUE(scp.GetGeoBounds());
    EXPECT_DOUBLE_EQ(scp.GetGeoBounds()->left, 116.4);
    EXPECT_DOUBLE_EQ(scp.GetGeoBounds()->bottom, 39.8);
    // Three tiles: the two Files entries plus the bare FileName c.s3mb that stands outside any
    // Files entry.
    ASSERT_EQ(scp.GetTiles().size(), 3u);
    EXPECT_EQ(scp.GetTiles()[2].url.ToStd(), "c.s3mb");
    EXPECT_FALSE(scp.GetTiles()[0].box.IsEmpty());
    // The box is built from the sphere: a.s3mb has centre z 3 and radius 1, so its top is 3 + 1 =
    // 4.
    EXPECT_DOUBLE_EQ(scp.GetTiles()[0].box.GetMax().z, 4.0);
    // b.s3mb has centre x 0 and radius 2, so its box starts at 0 - 2 = -2.
    EXPECT_DOUBLE_EQ(scp.GetTiles()[1].box.GetMin().x, -2.0);
    // c.s3mb has no BoundingSphere, so its box stays empty.
    EXPECT_TRUE(scp.GetTiles()[2].box.IsEmpty());
    EXPECT_EQ(scp.GetGlobalLevels(), (std::vector<int>{3, 10}));
}

// The profile has both a BoundingBox and Bounds, and the expected result is that no geographic
// bounds are set.
TEST(PointCloudProfileCopyTest, ABoundingBoxHidesTheBounds)
{
    const KxS3MBSCP scp = Copy(
        "<qrl:BoundingBox><qrl:MinX>0</qrl:MinX><qrl:MaxX>1</qrl:MaxX></qrl:BoundingBox>"
        "<qrl:Bounds><qrl:Left>1</qrl:Left></qrl:Bounds>");
    EXPECT_FALSE(scp.GetGeoBounds());
}

TEST(PointCloudProfileCopyTest, ADatabaseStoreKeepsItsTextAndConnection)
{
    const KxS3MBSCP scp = Copy(
        "<qrl:StoreType>mongodb</qrl:StoreType>"
        "<TileStorageConnection><Server>db.example.test</Server><Name>tiles</Name></TileStorageConnection>"
        "<qrl:CoordinateReferenceSystem>EPSG:4547</qrl:CoordinateReferenceSystem>");
    EXPECT_EQ(Extension(scp, "s3m:StoreType"), "mongodb");
    EXPECT_EQ(Extension(scp, "s3m:Server"), "db.example.test");
    EXPECT_EQ(Extension(scp, "s3m:Name"), "tiles");
    // The connection names no User, so no key is created for it.
    EXPECT_EQ(Extension(scp, "s3m:User"), "(none)");
    // The code is taken from the "EPSG:4547" text, which gives 4547.
    EXPECT_EQ(scp.GetCoordSysEPSG(), 4547);
}

// With the store type Original, the test expects neither the store type nor the connection's
// Server to be copied.
TEST(PointCloudProfileCopyTest, AFileStoreCopiesNoConnection)
{
    const KxS3MBSCP scp = Copy(
        "<qrl:StoreType>Original</qrl:StoreType>"
        "<TileStorageConnection><Server>db.example.test</Server></TileStorageConnection>");
    EXPECT_EQ(Extension(scp, "s3m:StoreType"), "(none)");
    EXPECT_EQ(Extension(scp, "s3m:Server"), "(none)");
}

} // namespace

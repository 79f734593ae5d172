// An OSGB profile's keys, position and coordinate system as the S3MB
// conversion takes them over.
#include "S3MTestSupport.h"

#include <s3m/CopyOSGBProfile.h>

#include <cache/KxS3MBSCP.h>
#include <projection/KxPrjCoordSys.h>
#include <toolkit/KxMarkup.h>

#include <gtest/gtest.h>

namespace {

// A projected point whose expected longitude and latitude come from the test support's inverse
// projection, so the conversion must turn it into degrees when the system is known.
const char* kPosition = "<qrl:Position><qrl:X>500000</qrl:X><qrl:Y>4400000</qrl:Y><qrl:Z>12.5</qrl:Z></qrl:Position>";
const char* kSystem = "<qrl:CoordinateReferenceSystem>EPSG:32650</qrl:CoordinateReferenceSystem>";

TEST(CopyOSGBProfile, PositionAndSystemWhateverTheOrderOfTheElements)
{
    // Computed rather than written out, so the 1e-9 tolerance below compares against the same
    // projection the conversion is expected to use.
    const auto utm = s3mtest::ProjInverse("EPSG:32650", {{500000, 4400000, 12.5}}).front();
    // Cases, in order: system after the position, system first with another element between, no
    // system (position kept as written), degrees given beside a system (kept as given), an unknown
    // code (refused), and a point too far for the system (refused with the system still read).
    struct Case
    {
        std::string body;
        bool ok;
        bool hasSystem;
        double x, y;
    } cases[] = {
        {std::string(kPosition) + kSystem, true, true, utm.lon, utm.lat},
        {std::string(kSystem) + "<qrl:OSGFiles/>" + kPosition, true, true, utm.lon, utm.lat},
        {kPosition, true, false, 500000, 4400000},
        {std::string("<qrl:Position><qrl:X>116.5</qrl:X><qrl:Y>39.9</qrl:Y></qrl:Position>") + kSystem, true, true,
         116.5, 39.9},
        {std::string(kPosition) + "<qrl:CoordinateReferenceSystem>EPSG:999999</qrl:CoordinateReferenceSystem>",
         false, false, 0, 0},
        {std::string("<qrl:Position><qrl:X>1e12</qrl:X><qrl:Y>1e12</qrl:Y></qrl:Position>") + kSystem, false, true, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        KxMarkup markup;
        // The profile's elements are wrapped in one root, as the reader looks for them under it.
        ASSERT_TRUE(markup.SetDoc(NerqUnicodeString(("<DravelinCache>" + c.body + "</DravelinCache>").c_str())));
        KxS3MBSCP writer;
        std::unique_ptr<KxPrjCoordSys> system;
        NerqPoint3D position;
        std::string why;
        ASSERT_EQ(CopyOSGBProfileToS3MBSCP(markup, writer, system, position, why), c.ok);
        // A refusal must come with a reason; position and system are not checked then.
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(bool(system), c.hasSystem);
        EXPECT_NEAR(position.x, c.x, 1e-9);
        EXPECT_NEAR(position.y, c.y, 1e-9);
        // The writer must hold exactly the position handed back, so the profile and the caller
        // agree.
        EXPECT_EQ(writer.GetPosition().x, position.x);
        EXPECT_EQ(writer.GetPosition().y, position.y);
    }
}

TEST(CopyOSGBProfile, KeysBecomeExtensionsWithTheirTextsUnchanged)
{
    KxMarkup markup;
    // The store type and the connection's password sit beside the keys that are copied; neither
    // may reach the extensions.
    ASSERT_TRUE(markup.SetDoc(
        "<DravelinCache><qrl:StoreType>mongodb</qrl:StoreType><TileStorageConnection><Password>secret</Password>"
        "</TileStorageConnection><qrl:FileType>OSGBFile</qrl:FileType><qrl:NEU>TRUE</qrl:NEU>"
        "<qrl:HeightRange><qrl:MaxHeight>12.50</qrl:MaxHeight><qrl:MinHeight>-3</qrl:MinHeight></qrl:HeightRange>"
        "<qrl:AttachFiles><qrl:AttachFile>a.txt</qrl:AttachFile><qrl:AttachFile>b.txt</qrl:AttachFile></qrl:AttachFiles>"
        "<qrl:RenderMode>Normal</qrl:RenderMode></DravelinCache>"));
    KxS3MBSCP writer;
    std::unique_ptr<KxPrjCoordSys> system;
    NerqPoint3D position;
    std::string why;
    ASSERT_TRUE(CopyOSGBProfileToS3MBSCP(markup, writer, system, position, why));
    // Texts are compared as written: "12.50" keeps its trailing zero and "TRUE" its case.
    EXPECT_EQ(writer.GetExtension(u"s3m:FileType").value_or(u"").ToStd(), "OSGBFile");
    EXPECT_EQ(writer.GetExtension(u"s3m:RenderMode").value_or(u"").ToStd(), "Normal");
    EXPECT_EQ(writer.GetExtension(u"s3m:NEU").value_or(u"").ToStd(), "TRUE");
    EXPECT_EQ(writer.GetExtension(u"s3m:MaxHeight").value_or(u"").ToStd(), "12.50");
    EXPECT_EQ(writer.GetExtension(u"s3m:MinHeight").value_or(u"").ToStd(), "-3");
    EXPECT_FALSE(writer.GetExtension(u"s3m:StoreType")) << "the store's connection is not copied";
    EXPECT_FALSE(writer.GetExtension(u"s3m:Password"));
    // Attach files go to their own list, in document order, not to the extensions.
    ASSERT_EQ(writer.GetAttachFile().size(), 2u);
    EXPECT_EQ(writer.GetAttachFile()[1].ToStd(), "b.txt");
    // With no coordinate system element, none is returned.
    EXPECT_FALSE(system);
}

} // namespace

// The position and tile-folder entries of XML cache profiles as producers
// write them: elements in any order at every level, bare file names, and
// names with blanks or backslashes.
#include <common/ProfileEntries.h>

#include <toolkit/KxMarkup.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Profile(const std::string& body)
{
    return "<?xml version=\"1.0\"?><DravelinCache xmlns:qrl=\"http://example.com/qrl\">" + body + "</DravelinCache>";
}

TEST(ProfileEntries, PositionWhateverTheOrderOfItsElementsAndOfTheProfile)
{
    struct Case
    {
        const char* name;
        std::string body;
        NerqPoint3D expected;
    };
    const Case cases[] = {
        {"X, Y, Z", "<qrl:Position><qrl:X>1</qrl:X><qrl:Y>2</qrl:Y><qrl:Z>3</qrl:Z></qrl:Position>", {1, 2, 3}},
        {"Z, Y, X", "<qrl:Position><qrl:Z>3</qrl:Z><qrl:Y>2</qrl:Y><qrl:X>1</qrl:X></qrl:Position>", {1, 2, 3}},
        {"before the file list",
         "<qrl:Position><qrl:Y>2</qrl:Y><qrl:X>1</qrl:X><qrl:Z>3</qrl:Z></qrl:Position>"
         "<qrl:OSGFiles><qrl:FileName>a.osgb</qrl:FileName></qrl:OSGFiles>",
         {1, 2, 3}},
        {"without Y", "<qrl:Position><qrl:Z>3</qrl:Z><qrl:X>1</qrl:X></qrl:Position>", {1, 7, 3}},
    };
    for (const Case& c : cases) {
        KxMarkup markup;
        ASSERT_TRUE(markup.SetDoc(NerqUnicodeString(Profile(c.body).c_str()))) << c.name;
        // The file list first, as a reader that takes it first would.
        ReadProfileEntries(markup);
        NerqPoint3D position(0, 7, 0);
        EXPECT_TRUE(ReadProfilePosition(markup, position)) << c.name;
        EXPECT_EQ(position.x, c.expected.x) << c.name;
        EXPECT_EQ(position.y, c.expected.y) << c.name;
        EXPECT_EQ(position.z, c.expected.z) << c.name;
    }
}

TEST(ProfileEntries, EveryNamedEntryInOrderWithItsOwnSphere)
{
    const std::string body = "<qrl:OSGFiles>"
                             "<qrl:FileName> Data\\Bare\\Bare.osgb\n</qrl:FileName>"
                             "<qrl:Files><qrl:BoundingSphere><qrl:Radius>5</qrl:Radius><qrl:CenterZ>3</qrl:CenterZ>"
                             "<qrl:CenterY>2</qrl:CenterY><qrl:CenterX>1</qrl:CenterX></qrl:BoundingSphere>"
                             "<qrl:FileName>\tData/A/A.osgb </qrl:FileName></qrl:Files>"
                             "<qrl:Files><qrl:BoundingSphere><qrl:Radius>9</qrl:Radius></qrl:BoundingSphere></qrl:Files>"
                             "<qrl:Files><qrl:FileName>   </qrl:FileName></qrl:Files>"
                             "<qrl:Files><qrl:FileName>Data/B/B.osg</qrl:FileName></qrl:Files>"
                             "</qrl:OSGFiles><qrl:Position><qrl:X>1</qrl:X></qrl:Position>";
    KxMarkup markup;
    ASSERT_TRUE(markup.SetDoc(NerqUnicodeString(Profile(body).c_str())));
    // The position first, as a reader that takes it first would.
    NerqPoint3D position;
    ReadProfilePosition(markup, position);
    const std::vector<ProfileEntry> entries = ReadProfileEntries(markup);
    // Entries without a name, or with blanks only, name no folder; bare names follow the entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, NerqUnicodeString(u"Data/A/A.osgb"));
    EXPECT_EQ(entries[0].sphere.GetCenter(), KxVector3d(1, 2, 3));
    EXPECT_EQ(entries[0].sphere.GetRadius(), 5.0);
    EXPECT_EQ(entries[1].name, NerqUnicodeString(u"Data/B/B.osg"));
    EXPECT_FALSE(entries[1].sphere.IsValid());
    EXPECT_EQ(entries[2].name, NerqUnicodeString(u"Data/Bare/Bare.osgb"));
    EXPECT_FALSE(entries[2].sphere.IsValid());
}

} // namespace

// KxMarkup: the cursor rules the profile readers depend on, and documents
// written here read back by pugixml directly.
#include <toolkit/KxMarkup.h>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The expected values below are UTF-8 literals, including the Chinese text, so text is compared
// after ToStd.
std::string Utf8(const NerqUnicodeString& text)
{
    return text.ToStd();
}

// The root's children come in this order: Version, Position, OSGFiles, CoordinateReferenceSystem,
// an unprefixed TileStorageConnection, then Note. The forward-only searches in the tests depend on
// it. OSGFiles holds three Files, the second without a FileName, then a bare FileName.
const char* const Profile = R"(<?xml version="1.0" encoding="UTF-8"?>
<DravelinCache xmlns:qrl="http://www.example.com/DravelinCache/vectorltile">
  <qrl:Version>1.00000</qrl:Version>
  <qrl:Position><qrl:X>116.5</qrl:X><qrl:Y>39.9</qrl:Y><qrl:Z>50</qrl:Z></qrl:Position>
  <qrl:OSGFiles>
    <qrl:Files><qrl:FileName>Data\Tile_0\Tile_0.osgb</qrl:FileName></qrl:Files>
    <qrl:Files><qrl:BoundingSphere><qrl:Radius>5</qrl:Radius></qrl:BoundingSphere></qrl:Files>
    <qrl:Files><qrl:FileName>Data/Tile_2/Tile_2.osgb</qrl:FileName></qrl:Files>
    <qrl:FileName>Data/Tile_3/Tile_3.osgb</qrl:FileName>
  </qrl:OSGFiles>
  <qrl:CoordinateReferenceSystem> EPSG:4547 </qrl:CoordinateReferenceSystem>
  <TileStorageConnection><Server>db</Server></TileStorageConnection>
  <qrl:Note>a &amp; b 中文</qrl:Note>
</DravelinCache>
)";

class KxMarkupCursor : public ::testing::Test {
protected:
    // Each test parses the document anew, so it starts with the root as the main position and no
    // child position.
    void SetUp() override { ASSERT_TRUE(markup.SetDoc(Profile)); }
    KxMarkup markup;
};

TEST_F(KxMarkupCursor, FirstChildSearchStartsBelowTheRoot)
{
    // Finding a child moves only the child position; the main position stays on the root, as
    // GetTagName shows.
    ASSERT_TRUE(markup.FindChildElem("qrl:Version"));
    EXPECT_EQ(Utf8(markup.GetTagName()), "DravelinCache");
    EXPECT_EQ(Utf8(markup.GetChildData()), "1.00000");
    EXPECT_EQ(Utf8(markup.GetAttrib("xmlns:qrl")), "http://www.example.com/DravelinCache/vectorltile");
}

TEST_F(KxMarkupCursor, SearchGoesForwardFromTheChildFoundLast)
{
    ASSERT_TRUE(markup.FindChildElem("qrl:Position"));
    // The search resumes after the last child found and never wraps, so an earlier sibling is
    // missed until ResetChildPos rewinds to the first child.
    EXPECT_FALSE(markup.FindChildElem("qrl:Version")) << "Version lies before Position";
    EXPECT_TRUE(markup.FindChildElem("qrl:OSGFiles"));
    EXPECT_FALSE(markup.FindChildElem("qrl:Position"));
    markup.ResetChildPos();
    EXPECT_TRUE(markup.FindChildElem("qrl:Version"));
}

TEST_F(KxMarkupCursor, AMissLeavesThePositionWhereItWas)
{
    ASSERT_TRUE(markup.FindChildElem("qrl:OSGFiles"));
    EXPECT_FALSE(markup.FindChildElem("qrl:Missing"));
    // A failed search keeps the child position where it was rather than moving it to the end.
    EXPECT_EQ(Utf8(markup.GetChildTagName()), "qrl:OSGFiles");
    // The next search still starts after OSGFiles, not at the end.
    EXPECT_TRUE(markup.FindChildElem("qrl:CoordinateReferenceSystem"));
}

TEST_F(KxMarkupCursor, NamesMatchLiterallyWithTheirPrefix)
{
    // The prefix is part of the name and case counts. TileStorageConnection has no prefix in the
    // document, so only its bare name matches.
    EXPECT_FALSE(markup.FindChildElem("Position"));
    EXPECT_FALSE(markup.FindChildElem("QRL:Position"));
    EXPECT_TRUE(markup.FindChildElem("qrl:Position"));
    EXPECT_FALSE(markup.FindChildElem("qrl:TileStorageConnection"));
    EXPECT_TRUE(markup.FindChildElem("TileStorageConnection"));
}

// The loop of the profile readers: each search for qrl:Files finds the next
// one, stepping in and out keeps the place, and the loop ends at the last.
TEST_F(KxMarkupCursor, RepeatedLookupsVisitRepeatedElementsInOrder)
{
    ASSERT_TRUE(markup.FindChildElem("qrl:OSGFiles"));
    // IntoElem makes the found child, OSGFiles, the main position; child searches then run over
    // its children.
    ASSERT_TRUE(markup.IntoElem());
    std::vector<std::string> names;
    int spheres = 0;
    // Trace through the three Files. The first gives Tile_0, and its BoundingSphere search,
    // starting after that FileName, misses. The second has no FileName, but its sphere is found.
    // The third gives Tile_2.
    while (markup.FindChildElem("qrl:Files")) {
        ASSERT_TRUE(markup.IntoElem());
        if (markup.FindChildElem("qrl:FileName"))
            names.push_back(Utf8(markup.GetChildData()));
        if (markup.FindChildElem("qrl:BoundingSphere"))
            ++spheres;
        ASSERT_TRUE(markup.OutOfElem());
        // OutOfElem returns to OSGFiles with the child position on the Files just left, which is
        // why the next search moves on to the following Files.
        EXPECT_EQ(Utf8(markup.GetChildTagName()), "qrl:Files");
    }
    // The position is now on the third Files, so this picks up only the bare FileName that follows
    // it, Tile_3.
    while (markup.FindChildElem("qrl:FileName"))
        names.push_back(Utf8(markup.GetChildData()));
    EXPECT_EQ(names, (std::vector<std::string>{"Data\\Tile_0\\Tile_0.osgb", "Data/Tile_2/Tile_2.osgb",
                                               "Data/Tile_3/Tile_3.osgb"}));
    EXPECT_EQ(spheres, 1);

    ASSERT_TRUE(markup.OutOfElem());
    EXPECT_EQ(Utf8(markup.GetTagName()), "DravelinCache");
    // Back at the root, the child position is still OSGFiles, and CoordinateReferenceSystem lies
    // after it.
    EXPECT_TRUE(markup.FindChildElem("qrl:CoordinateReferenceSystem"));
    EXPECT_FALSE(markup.OutOfElem()) << "the root has no parent element";
}

TEST_F(KxMarkupCursor, IntoElemAndDataReadsOfThePosition)
{
    ASSERT_TRUE(markup.FindChildElem("qrl:Position"));
    ASSERT_TRUE(markup.IntoElem());
    EXPECT_EQ(Utf8(markup.GetTagName()), "qrl:Position");
    EXPECT_EQ(Utf8(markup.GetData()), "") << "an element holding elements has no data";
    double xyz[3] = {};
    const char* axes[] = {"qrl:X", "qrl:Y", "qrl:Z"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(markup.FindChildElem(axes[i]));
        // Exact equality holds because the same decimal text parses to the same double as the
        // literal below.
        xyz[i] = markup.GetChildData().ToDouble();
    }
    EXPECT_EQ(xyz[0], 116.5);
    EXPECT_EQ(xyz[1], 39.9);
    EXPECT_EQ(xyz[2], 50.0);
}

TEST_F(KxMarkupCursor, DataDecodesEntitiesAndKeepsUnicode)
{
    ASSERT_TRUE(markup.FindChildElem("qrl:Note"));
    // &amp; is decoded to a plain ampersand, and the non-ASCII text comes back unchanged.
    EXPECT_EQ(Utf8(markup.GetChildData()), "a & b 中文");
}

// The projection reads the coordinate system from this text, so it must be
// a document of its own that an XML parser accepts.
TEST_F(KxMarkupCursor, SubDocIsTheElementAsStandaloneXml)
{
    ASSERT_TRUE(markup.FindChildElem("qrl:CoordinateReferenceSystem"));
    ASSERT_TRUE(markup.IntoElem());
    // Inside the element, GetSubDoc gives its own markup; from the parent, GetChildSubDoc gives
    // the same text for the child position.
    const std::string subDoc = Utf8(markup.GetSubDoc());

    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(subDoc.c_str()));
    EXPECT_STREQ(parsed.document_element().name(), "qrl:CoordinateReferenceSystem");
    // The spaces around the code are kept, so the sub-document carries the text exactly as
    // written.
    EXPECT_STREQ(parsed.document_element().child_value(), " EPSG:4547 ");
    ASSERT_TRUE(markup.OutOfElem());
    EXPECT_EQ(Utf8(markup.GetChildSubDoc()), subDoc);
}

TEST(KxMarkup, LoadRefusesMissingAndMalformedFiles)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    // The process id in the name keeps parallel runs apart. The file holds an unclosed
    // qrl:Position, so it is malformed.
    const std::string broken = (folder / ("velmor-broken-" + std::to_string(getpid()) + ".scp")).string();
    std::ofstream(broken) << "<DravelinCache><qrl:Position></DravelinCache>";

    KxMarkup markup;
    EXPECT_FALSE(markup.Load((folder / "velmor-no-such-profile.scp").string().c_str()));
    EXPECT_FALSE(markup.Load(broken.c_str()));
    // After the failed loads, no element is found, so no document is left loaded.
    EXPECT_FALSE(markup.FindChildElem("qrl:Position"));
    std::filesystem::remove(broken);

    EXPECT_FALSE(markup.SetDoc("not xml <"));
    EXPECT_FALSE(markup.FindElem());
}

// The XML cache profile as the S3M writer builds it: every element added as
// a child of the current one, stepping into those that have children.
TEST(KxMarkup, WrittenProfileReadsBackWithItsNestingAndOrder)
{
    KxMarkup markup;
    // On an empty document, AddElem creates the root, and a second top-level element is refused.
    ASSERT_TRUE(markup.AddElem("DravelinCache"));
    EXPECT_FALSE(markup.AddElem("SecondRoot")) << "one root element only";
    ASSERT_TRUE(markup.SetAttrib("xmlns:qrl", "http://www.example.com/DravelinCache/vectorltile"));
    ASSERT_TRUE(markup.SetEncoding(KxMarkup::CharsetUtf8));
    // Only the UTF-8 charset constant is accepted; 936 is refused.
    EXPECT_FALSE(markup.SetEncoding(936));
    ASSERT_TRUE(markup.AddElem("qrl:Version", "1.00000", true));
    ASSERT_TRUE(markup.AddElem("qrl:HeightRange", NerqUnicodeString(), true));
    ASSERT_TRUE(markup.IntoElem());
    ASSERT_TRUE(markup.AddElem("qrl:MaxHeight", "12.500000", true));
    ASSERT_TRUE(markup.AddChildElem("qrl:MinHeight", "-3.000000"));
    ASSERT_TRUE(markup.OutOfElem());
    // The ampersand, angle bracket and non-ASCII text must be escaped on save and come back
    // unchanged from a separate parser.
    ASSERT_TRUE(markup.AddElem("qrl:FileName", "Data/a&b <中>.s3mb", true));

    const std::string path =
        (std::filesystem::temp_directory_path() / ("velmor-written-" + std::to_string(getpid()) + ".scp")).string();
    ASSERT_TRUE(markup.Save(path.c_str()));
    pugi::xml_document parsed;
    // parse_declaration keeps the declaration as the first node, so its encoding attribute can be
    // read.
    ASSERT_TRUE(parsed.load_file(path.c_str(), pugi::parse_default | pugi::parse_declaration));
    std::filesystem::remove(path);

    EXPECT_STREQ(parsed.first_child().attribute("encoding").value(), "UTF-8");
    const pugi::xml_node root = parsed.document_element();
    EXPECT_STREQ(root.name(), "DravelinCache");
    std::vector<std::string> order;
    for (pugi::xml_node child : root.children())
        order.push_back(child.name());
    // The checks pin down the result: Version, HeightRange and FileName are the root's children in
    // that order, with MaxHeight then MinHeight inside HeightRange.
    EXPECT_EQ(order, (std::vector<std::string>{"qrl:Version", "qrl:HeightRange", "qrl:FileName"}));
    EXPECT_STREQ(root.child("qrl:HeightRange").first_child().name(), "qrl:MaxHeight");
    EXPECT_STREQ(root.child("qrl:HeightRange").last_child().child_value(), "-3.000000");
    EXPECT_STREQ(root.child("qrl:FileName").child_value(), "Data/a&b <中>.s3mb");

    KxMarkup reread;
    // GetDoc's text must parse back into the same structure without going through a file.
    ASSERT_TRUE(reread.SetDoc(markup.GetDoc()));
    ASSERT_TRUE(reread.FindChildElem("qrl:HeightRange"));
    ASSERT_TRUE(reread.IntoElem());
    ASSERT_TRUE(reread.FindChildElem("qrl:MinHeight"));
    EXPECT_EQ(reread.GetChildData().ToDouble(), -3.0);
}

TEST(KxMarkup, AddElemInsertsAfterThePositionNotAtTheEnd)
{
    KxMarkup markup;
    ASSERT_TRUE(markup.SetDoc("<r><a/><c/></r>"));
    ASSERT_TRUE(markup.FindChildElem("a"));
    // The new child goes right after the child position "a", so iterating with FindChildElem() and
    // no name gives a, b, c rather than a, c, b.
    ASSERT_TRUE(markup.AddChildElem("b"));
    markup.ResetChildPos();
    std::vector<std::string> order;
    while (markup.FindChildElem())
        order.push_back(Utf8(markup.GetChildTagName()));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));

    KxMarkup empty;
    // Without a root there is no main position to add a child under.
    EXPECT_FALSE(empty.AddChildElem("x")) << "a child needs a main position";
}

TEST(KxMarkup, SaveFailsWhereTheFileCannotBeWritten)
{
    KxMarkup markup;
    ASSERT_TRUE(markup.AddElem("r"));
    EXPECT_FALSE(markup.Save("/nonexistent-folder-of-velmor/x.scp"));
    // On Linux, /dev/full accepts opening but fails every write for lack of space. The check runs
    // only where that device can be opened.
    if (std::ifstream("/dev/full")) {
        EXPECT_FALSE(markup.Save("/dev/full"));
    }
}

} // namespace

// Profiles from Chinese editions of other tools are GBK or GB2312 text; their
// file names must come out as the same characters.
TEST(KxMarkup, LoadDecodesDocumentsDeclaredAsGbkOrGb2312)
{
    // "中文" as GBK (and GB2312) bytes, and as UTF-8.
    const std::string gbk = "\xD6\xD0\xCE\xC4";
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";
    struct Case
    {
        const char* declaration;
        std::string name;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"GBK\"?>", gbk},
        {"<?xml version='1.0' encoding='gb2312'?>", gbk},
        {"<?xml version=\"1.0\" encoding=\"GB18030\" standalone=\"yes\"?>", gbk},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", utf8},
        {"", utf8},
    };
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("velmor-gbk-" + std::to_string(getpid()) + ".scp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        // Binary mode writes the bytes unchanged. Each case truncates the same file and reads it
        // with a fresh KxMarkup.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << c.declaration << "<DravelinCache><qrl:OSGFiles><qrl:FileName>Data/" << c.name
            << ".osgb</qrl:FileName></qrl:OSGFiles></DravelinCache>";
        KxMarkup markup;
        // The cases cover double and single quotes, lower-case names and an extra standalone
        // attribute. The UTF-8 declaration and the empty one expect the bytes as they stand.
        ASSERT_TRUE(markup.Load(path.string().c_str()));
        ASSERT_TRUE(markup.FindChildElem("qrl:OSGFiles"));
        ASSERT_TRUE(markup.IntoElem());
        ASSERT_TRUE(markup.FindChildElem("qrl:FileName"));
        EXPECT_EQ(Utf8(markup.GetChildData()), "Data/" + utf8 + ".osgb");
        const std::string text = Utf8(markup.GetDoc());
        // Decoding also rewrites the declaration, so no encoding name starting with "GB" is left
        // in the saved text.
        EXPECT_EQ(text.find("GB"), std::string::npos) << "the text is UTF-8 now and says so: " << text;
    }
    std::filesystem::remove(path);
}

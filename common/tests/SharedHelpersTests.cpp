/*
 * Tests shared helpers: IntegerLog2 at chosen bit positions, StdStringToUnicode against Qt's own
 * UTF-8 decoding, the packed color layout and its round trip through QColor, and
 * ListDirectoryFiles over a real folder. The directory fixture fills a fresh QTemporaryDir before
 * each test, and those tests check filtering, name sorting, what counts as a listed file, path
 * joining and appending to an array that already holds entries.
 */
#include <common/ColorConversion.h>
#include <common/IntegerLog2.h>
#include <common/ListDirectoryFiles.h>
#include <common/StdStringToUnicode.h>

#include <base/NerqColor.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

TEST(IntegerLog2Test, IndexOfTheHighestSetBit)
{
    // Zero has no set bit and maps to -1; 3 and 7 show the result rounds down, 1023 against 1024
    // shows the step at a power of two, and both 0x80000000 and 0xFFFFFFFF give 31.
    const std::pair<unsigned int, int> cases[] = {
        {0u, -1}, {1u, 0}, {2u, 1}, {3u, 1}, {4u, 2}, {7u, 2}, {1023u, 9}, {1024u, 10}, {0x80000000u, 31}, {0xFFFFFFFFu, 31},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(IntegerLog2(value), expected) << value;
}

TEST(StdStringToUnicodeTest, AgreesWithQtUtf8)
{
    // The escaped entries feed raw UTF-8 byte sequences rather than source characters; the empty
    // string is included.
    const char* texts[] = {"", "Data/Tile_+000_+000.osgb", "瓦片/倾斜.osgb", "Zürich ÅØ", "\xF0\x9F\x98\x80 \xF0\x90\x80\x80",
                           "\xEF\xBF\xBF\xE0\xA0\x80\xC2\x80\x7F"};
    for (const char* text : texts) {
        const NerqUnicodeString wide = StdStringToUnicode(text);
        // Utf16 of the result must equal Qt's decoding, and ToStd must re-encode to the same bytes
        // Qt produces from that UTF-16.
        EXPECT_EQ(wide.Utf16(), QString::fromUtf8(text).toStdU16String()) << text;
        EXPECT_EQ(wide.ToStd(), QString::fromStdU16String(wide.Utf16()).toUtf8().toStdString()) << text;
    }
}

TEST(ColorConversionTest, PackedLayoutIsRedInTheLowByte)
{
    // Alpha 128 lands in the top byte as 0x80 and red 255 in the low byte, giving 0x800000FF.
    EXPECT_EQ(QColorToColorValue(QColor(255, 0, 0, 128)), 0x800000FFu);
    EXPECT_EQ(QColorToColorValue(QColor(1, 2, 3, 4)), NERQRGBA(1, 2, 3, 4));

    const QColor green = ColorValueToQColor(NERQRGBA(0, 255, 0, 255));
    EXPECT_TRUE(green.isValid());
    EXPECT_EQ(green.spec(), QColor::Rgb);
    EXPECT_EQ(green, QColor(0, 255, 0, 255));

    // Unpacking 0x12345678 byte by byte: red is the lowest byte 0x78 and alpha the highest 0x12.
    const unsigned int value = 0x12345678u;
    EXPECT_EQ(NERQREDVAL(value), 0x78);
    EXPECT_EQ(NERQGREENVAL(value), 0x56);
    EXPECT_EQ(NERQBLUEVAL(value), 0x34);
    EXPECT_EQ(NERQALPHAVAL(value), 0x12);
}

TEST(ColorConversionTest, RoundTrips)
{
    // Every 8-bit channel value must come back unchanged; the values put extremes and odd bytes in
    // each channel position.
    for (unsigned int value : {0u, 0xFFFFFFFFu, 0x80402010u, 0x01FE7F80u})
        EXPECT_EQ(QColorToColorValue(ColorValueToQColor(value)), value) << std::hex << value;

    // 16-bit Qt channels survive the 8-bit packing to within half a step.
    QColor fine;
    fine.setRgbF(0.1234, 0.5, 0.9999, 0.333);
    const QColor back = ColorValueToQColor(QColorToColorValue(fine));
    // Half a step demands rounding to nearest: blue 0.9999 times 255 is about 254.97, so
    // truncating to 254 would miss by 0.97/255 and fail.
    EXPECT_NEAR(back.redF(), fine.redF(), 0.5 / 255 + 1e-6);
    EXPECT_NEAR(back.greenF(), fine.greenF(), 0.5 / 255 + 1e-6);
    EXPECT_NEAR(back.blueF(), fine.blueF(), 0.5 / 255 + 1e-6);
    EXPECT_NEAR(back.alphaF(), fine.alphaF(), 0.5 / 255 + 1e-6);
}

// Before each test, makes seven empty files and a folder named d.osgb in a fresh temporary
// directory; m_folder is that path with a trailing slash.
class ListDirectoryFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The trailing slash matters because ListDirectoryFiles joins folder and name without
        // inserting a separator.
        m_folder = NerqUnicodeString(m_dir.path().toStdU16String()) + u"/";
        // Created out of order, so that a sorted result is not the creation order.
        for (const char* name : {"b.OSGB", "Tile_+000_+000_L15_0.osgb", "c.txt", "Tile_+000_+000.osgb", "a.osgb",
                                 ".hidden.osgb", "瓦片.osgb"})
            Touch(QString::fromUtf8(name));
        // A folder whose name matches *.osgb, so the listing must skip directories rather than
        // rely on the pattern.
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("d.osgb"));
    }

    void Touch(const QString& name)
    {
        QFile file(m_dir.filePath(name));
        // Opening for writing creates the empty file; QFile closes it when it goes out of scope.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    static NerqArray<NerqUnicodeString> Filters(std::initializer_list<const char16_t*> patterns)
    {
        NerqArray<NerqUnicodeString> filters;
        for (const char16_t* pattern : patterns)
            filters.Add(pattern);
        return filters;
    }

    static std::vector<std::u16string> Names(const NerqArray<NerqUnicodeString>& array)
    {
        std::vector<std::u16string> names;
        for (std::uint64_t i = 0; i < array.GetSize(); ++i)
            names.push_back(array[i].Utf16());
        return names;
    }

    QTemporaryDir m_dir;
    NerqUnicodeString m_folder;
};

TEST_F(ListDirectoryFilesTest, PlainMatchingFilesSortedByName)
{
    NerqArray<NerqUnicodeString> out;
    // Sorted by UTF-16 code unit: "T" (0x54) comes before "a" (0x61), "." (0x2E) puts
    // Tile_+000_+000.osgb before its _L15_0 sibling, and the CJK name comes last; b.OSGB matches
    // despite case, while .hidden.osgb, c.txt and the folder are left out.
    ListDirectoryFiles(out, m_folder, Filters({u"*.osgb"}), false);
    EXPECT_EQ(Names(out), (std::vector<std::u16string>{u"Tile_+000_+000.osgb", u"Tile_+000_+000_L15_0.osgb",
                                                        u"a.osgb", u"b.OSGB", u"瓦片.osgb"}));
}

// A tile that the listing left out would be left out without a word; the
// readers refuse these by name instead, unopened.
TEST_F(ListDirectoryFilesTest, PipesAndBrokenLinksAreListedWithThePlainFiles)
{
    const std::string folder = m_folder.ToStd();
    // A named pipe and a symlink whose target does not exist; neither is a regular file, yet both
    // must be listed.
    ASSERT_EQ(mkfifo((folder + "pipe.osgb").c_str(), 0600), 0);
    ASSERT_EQ(symlink((folder + "nowhere").c_str(), (folder + "gone.osgb").c_str()), 0);
    NerqArray<NerqUnicodeString> out;
    ListDirectoryFiles(out, m_folder, Filters({u"*.osgb"}), false);
    EXPECT_EQ(Names(out), (std::vector<std::u16string>{u"Tile_+000_+000.osgb", u"Tile_+000_+000_L15_0.osgb",
                                                        u"a.osgb", u"b.OSGB", u"gone.osgb", u"pipe.osgb",
                                                        u"瓦片.osgb"}));
}

TEST_F(ListDirectoryFilesTest, FiltersAndEmptyFilterList)
{
    NerqArray<NerqUnicodeString> out;
    // Patterns combine as a union: a.osgb matches a.*, c.txt matches *.txt.
    ListDirectoryFiles(out, m_folder, Filters({u"*.txt", u"a.*"}), false);
    EXPECT_EQ(Names(out), (std::vector<std::u16string>{u"a.osgb", u"c.txt"}));

    NerqArray<NerqUnicodeString> all;
    // No filters lists every visible non-directory: seven files less .hidden.osgb gives 6.
    ListDirectoryFiles(all, m_folder, NerqArray<NerqUnicodeString>(), false);
    EXPECT_EQ(all.GetSize(), 6u) << "every plain, visible file";
}

TEST_F(ListDirectoryFilesTest, FullPathsJoinFolderAndNameAsGiven)
{
    NerqArray<NerqUnicodeString> out;
    ListDirectoryFiles(out, m_folder, Filters({u"瓦片.osgb"}), true);
    ASSERT_EQ(out.GetSize(), 1u);
    EXPECT_EQ(out[0], m_folder + u"瓦片.osgb");
    EXPECT_TRUE(QFile::exists(QString::fromStdU16String(out[0].Utf16()))) << "the path opens the file";

    // Drops the trailing slash, so the name is glued straight onto the folder's last component.
    const NerqUnicodeString noSlash = m_folder.Left(m_folder.GetLength() - 1);
    NerqArray<NerqUnicodeString> joined;
    ListDirectoryFiles(joined, noSlash, Filters({u"a.osgb"}), true);
    ASSERT_EQ(joined.GetSize(), 1u);
    EXPECT_EQ(joined[0], noSlash + u"a.osgb") << "no separator is inserted";
}

TEST_F(ListDirectoryFilesTest, AppendsWithoutClearing)
{
    NerqArray<NerqUnicodeString> out;
    out.Add(u"kept");
    // Each call appends: "kept" stays first and two calls add a.osgb twice.
    ListDirectoryFiles(out, m_folder, Filters({u"a.osgb"}), false);
    ListDirectoryFiles(out, m_folder, Filters({u"a.osgb"}), false);
    EXPECT_EQ(Names(out), (std::vector<std::u16string>{u"kept", u"a.osgb", u"a.osgb"}));

    // A folder that does not exist leaves the array as it was instead of failing.
    ListDirectoryFiles(out, m_folder + u"missing/", Filters({u"*.osgb"}), false);
    EXPECT_EQ(out.GetSize(), 3u) << "a missing folder adds nothing";
}

} // namespace

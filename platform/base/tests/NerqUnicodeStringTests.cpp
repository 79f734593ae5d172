#include <base/NerqUnicodeString.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <map>
#include <string>

namespace {

TEST(NerqUnicodeStringTest, Utf8RoundTripsThroughUtf16)
{
    // The texts cover empty, ASCII, CJK with a path separator, a Latin accent and a four-byte
    // emoji, so each UTF-8 sequence length must survive the round trip.
    const std::string texts[] = {"", "tileset.json", "数据/倾斜摄影.osgb", "Zürich", "emoji \xF0\x9F\x98\x80 end"};
    for (const std::string& text : texts) {
        NerqUnicodeString s;
        s.FromStd(text, 250);
        EXPECT_EQ(s.ToStd(250), text);
        EXPECT_EQ(s.ToStd(), text) << "250 is the default charset";
    }
    NerqUnicodeString emoji;
    emoji.FromStd("\xF0\x9F\x98\x80");
    EXPECT_EQ(emoji.Utf16(), std::u16string(u"\U0001F600"));
    // GetLength counts UTF-16 code units, not characters.
    EXPECT_EQ(emoji.GetLength(), 2) << "a character beyond the BMP takes a surrogate pair";
}

TEST(NerqUnicodeStringTest, MalformedUtf8BecomesReplacementCharacters)
{
    struct Case {
        const char* bytes;
        std::u16string expected;
    };
    // The expectations give one replacement per failed sequence, with decoding resumed at the
    // first byte that could not continue it.
    const Case cases[] = {
        {"a\x80" "b", u"a\uFFFDb"},                 // stray continuation byte
        {"a\xC3", u"a\uFFFD"},                      // truncated at the end
        {"\xC3(x", u"\uFFFD(x"},                    // lead byte followed by ASCII keeps the ASCII
        {"\xC0\xAF", u"\uFFFD\uFFFD"},              // overlong '/', never a separator
        {"\xE0\x80\xAF", u"\uFFFD"},                // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD"},                // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},            // beyond U+10FFFF
        {"\xFF", u"\uFFFD"},
    };
    for (const Case& c : cases) {
        NerqUnicodeString s;
        s.FromStd(c.bytes);
        EXPECT_EQ(s.Utf16(), c.expected) << "input " << ::testing::PrintToString(std::string(c.bytes));
    }
}

TEST(NerqUnicodeStringTest, LoneSurrogatesEncodeAsReplacement)
{
    // Each lone surrogate, high or low, comes out as the three bytes of U+FFFD, and the
    // neighbouring letters are kept.
    const NerqUnicodeString lone(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)});
    EXPECT_EQ(lone.ToStd(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(NerqUnicodeStringTest, MultibyteStringConversions)
{
    // A NerqMBString built from a std::string is tagged UTF8, and the round trip through
    // NerqUnicodeString gives back an equal value.
    const NerqMBString bytes(std::string("路径/a.osgb"));
    EXPECT_EQ(bytes.GetCharset(), NerqMBString::UTF8);
    NerqUnicodeString s;
    s.FromMBString(bytes);
    EXPECT_EQ(s, NerqUnicodeString(u"路径/a.osgb"));
    EXPECT_EQ(s.ToMBString(), bytes);

    NerqMBString fromStd;
    fromStd.FromStd("abc");
    EXPECT_EQ(fromStd.ToStd(), "abc");
    EXPECT_EQ(fromStd.GetLength(), 3);
}

TEST(NerqUnicodeStringTest, Substrings)
{
    // Counts and positions outside the string are clamped rather than rejected; only GetAt throws.
    const NerqUnicodeString s(u"tile_1_2");
    EXPECT_EQ(s.Left(4), NerqUnicodeString(u"tile"));
    EXPECT_EQ(s.Left(100), s);
    EXPECT_TRUE(s.Left(-1).IsEmpty());
    EXPECT_EQ(s.Right(3), NerqUnicodeString(u"1_2"));
    EXPECT_EQ(s.Right(100), s);
    EXPECT_TRUE(s.Right(0).IsEmpty());
    EXPECT_EQ(s.Mid(5), NerqUnicodeString(u"1_2"));
    EXPECT_EQ(s.Mid(5, 1), NerqUnicodeString(u"1"));
    EXPECT_EQ(s.Mid(5, 100), NerqUnicodeString(u"1_2"));
    // A negative start shortens the count by the same amount: Mid(-2, 4) covers positions -2 to 1,
    // of which only 0 and 1 exist.
    EXPECT_EQ(s.Mid(-2, 4), NerqUnicodeString(u"ti"));
    EXPECT_EQ(s.Mid(-2), s);
    EXPECT_TRUE(s.Mid(8).IsEmpty());
    EXPECT_TRUE(s.Mid(20, 2).IsEmpty());
    EXPECT_EQ(s.GetAt(4), u'_');
    // Index 8 equals the length, one past the last character.
    EXPECT_THROW(s.GetAt(8), std::out_of_range);
    EXPECT_THROW(s.GetAt(-1), std::out_of_range);
}

TEST(NerqUnicodeStringTest, FindAndReplace)
{
    NerqUnicodeString path(u"Data\\Tile_+000\\Tile_+000.osgb");
    // Positions are zero-based: the backslashes sit at 4 and 14, the second Tile starts at 15 and
    // the dot is at 24.
    EXPECT_EQ(path.Find(u'\\'), 4);
    EXPECT_EQ(path.Find(u'\\', 5), 14);
    EXPECT_EQ(path.Find(NerqUnicodeString(u"Tile"), 6), 15);
    EXPECT_EQ(path.Find(NerqUnicodeString(u"none")), -1);
    // A start beyond the end finds nothing rather than throwing.
    EXPECT_EQ(path.Find(u'\\', 100), -1);
    EXPECT_EQ(path.ReverseFind(u'.'), 24);
    EXPECT_EQ(path.ReverseFind(u'?'), -1);

    EXPECT_EQ(path.Replace(NerqUnicodeString(u"\\"), NerqUnicodeString(u"/")), 2);
    EXPECT_EQ(path, NerqUnicodeString(u"Data/Tile_+000/Tile_+000.osgb"));

    NerqUnicodeString text(u"aaaa");
    // Matches are taken left to right and the scan resumes after each one, so aa in aaaa matches
    // at 0 and 2.
    EXPECT_EQ(text.Replace(NerqUnicodeString(u"aa"), NerqUnicodeString(u"a")), 2) << "no overlapping matches";
    EXPECT_EQ(text, NerqUnicodeString(u"aa"));
    EXPECT_EQ(text.Replace(NerqUnicodeString(u"a"), NerqUnicodeString(u"aa")), 2) << "replacements are not rescanned";
    EXPECT_EQ(text, NerqUnicodeString(u"aaaa"));
    // An empty search text replaces nothing and returns 0.
    EXPECT_EQ(text.Replace(NerqUnicodeString(), NerqUnicodeString(u"x")), 0);
    EXPECT_EQ(text.Replace(u'a', u'b'), 4);
    EXPECT_EQ(text, NerqUnicodeString(u"bbbb"));
}

TEST(NerqUnicodeStringTest, SplitKeepsEmptyParts)
{
    struct Case {
        std::u16string text;
        std::u16string separator;
        std::vector<std::u16string> parts;
    };
    // Each separator splits, so a separator at either end yields an empty part there. Empty text
    // gives one empty part, and an empty separator leaves the text whole.
    const Case cases[] = {
        {u"a.b3dm?v=1", u"?", {u"a.b3dm", u"v=1"}},
        {u"a.b3dm", u"?", {u"a.b3dm"}},
        {u"?v=1", u"?", {u"", u"v=1"}},
        {u"", u"?", {u""}},
        {u"a::b::", u"::", {u"a", u"b", u""}},
        {u"abc", u"", {u"abc"}},
    };
    for (const Case& c : cases) {
        const NerqArray<NerqUnicodeString> parts = NerqUnicodeString(c.text).Split(NerqUnicodeString(c.separator));
        ASSERT_EQ(parts.GetSize(), c.parts.size()) << NerqUnicodeString(c.text).ToStd();
        for (std::size_t i = 0; i < c.parts.size(); ++i)
            EXPECT_EQ(parts[i].Utf16(), c.parts[i]);
    }
}

TEST(NerqUnicodeStringTest, ComparisonGoesByCodeUnit)
{
    // Code units compare numerically: 'B' is 0x42 and 'a' is 0x61, and 'z' (0x7A) comes before 'é'
    // (0xE9).
    EXPECT_LT(NerqUnicodeString(u"B"), NerqUnicodeString(u"a")) << "case-sensitive, upper case first";
    EXPECT_LT(NerqUnicodeString(u"a"), NerqUnicodeString(u"ab"));
    EXPECT_LT(NerqUnicodeString(u"z"), NerqUnicodeString(u"é"));
    // Code unit order, not code point order: U+FF21 sorts after a surrogate pair.
    EXPECT_LT(NerqUnicodeString(u"\U0001F600"), NerqUnicodeString(u"\uFF21"));
    // Compare is expected to give exactly -1, 0 or 1.
    EXPECT_EQ(NerqUnicodeString(u"a").Compare(NerqUnicodeString(u"b")), -1);
    EXPECT_EQ(NerqUnicodeString(u"b").Compare(NerqUnicodeString(u"a")), 1);
    EXPECT_EQ(NerqUnicodeString(u"a").Compare(NerqUnicodeString(u"a")), 0);

    // std::map orders keys by operator<, so the upper-case keys come first.
    std::map<NerqUnicodeString, int> order{{u"b", 0}, {u"A", 0}, {u"a", 0}, {u"B", 0}};
    std::u16string joined;
    for (const auto& entry : order)
        joined += entry.first.Utf16();
    EXPECT_EQ(joined, u"ABab");
}

TEST(NerqUnicodeStringTest, CaseFoldingIsAsciiOnly)
{
    struct Case {
        std::u16string a, b;
        int expected;
    };
    const Case cases[] = {
        {u".OSGB", u".osgb", 0},
        {u".Osgb", u".osgB", 0},
        {u".osg", u".osgb", -1},
        {u".osgb", u".OSG", 1},
        {u"É", u"é", -1},  // non-ASCII letters are not folded
        {u"[", u"a", -1},   // '[' lies between 'Z' and 'a': folding compares it with 'a'
        {u"", u"", 0},
    };
    // After folding, a string that is a prefix of the other sorts first, as .osg against .osgb
    // shows.
    for (const Case& c : cases)
        EXPECT_EQ(NerqUnicodeString(c.a).CompareNoCase(NerqUnicodeString(c.b)), c.expected)
            << NerqUnicodeString(c.a).ToStd() << " vs " << NerqUnicodeString(c.b).ToStd();

    // MakeLower and MakeUpper change the string and their results are compared directly; É stays
    // as it is.
    NerqUnicodeString s(u"Tile_É.OSGB");
    EXPECT_EQ(s.MakeLower(), NerqUnicodeString(u"tile_É.osgb"));
    EXPECT_EQ(s.MakeUpper(), NerqUnicodeString(u"TILE_É.OSGB"));
}

TEST(NerqUnicodeStringTest, ConcatenationAndLiterals)
{
    // A const char* is read as UTF-8, so the CJK folder name arrives as the same characters as the
    // u literal.
    const NerqUnicodeString folder("/data/瓦片/");
    EXPECT_EQ(folder + u"a.osgb", NerqUnicodeString(u"/data/瓦片/a.osgb"));
    EXPECT_EQ(NerqUnicodeString("x") + "y", NerqUnicodeString(u"xy"));
    NerqUnicodeString s;
    s += u'a';
    s += NerqUnicodeString(u"bc");
    // Equality with a narrow literal compares the converted text.
    EXPECT_EQ(s, "abc");
    EXPECT_NE(s, "abd");
    // A null char pointer gives an empty string.
    EXPECT_TRUE(NerqUnicodeString(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(NerqUnicodeStringTest, FormatFollowsCRules)
{
    struct Case {
        std::string expected;
        NerqUnicodeString actual;
    };
    // The lambda forwards any argument list to Format, so each case builds its string in one
    // expression.
    auto format = [](auto... args) {
        NerqUnicodeString s;
        s.Format(args...);
        return s;
    };
    // The %s arguments are UTF-8 and come back as the same characters.
    const Case cases[] = {
        {"12.500000", format("%f", 12.5)},
        {"0.100000000000000", format("%.15f", 0.1)},
        {"-3 tiles", format("%d tiles", -3)},
        {"ab 名称", format("%s %s", "ab", "名称")},
        {"100%", format("100%%")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual.ToStd(), c.expected);

    // The 5001-unit result checks that long output is kept in full.
    const std::string longText(5000, 'x');
    EXPECT_EQ(format("%s!", longText.c_str()).GetLength(), 5001);
}

TEST(NerqUnicodeStringTest, ToDoubleReadsTheLeadingNumber)
{
    struct Case {
        std::u16string text;
        double expected;
    };
    // Reading stops at the first character that cannot continue a number: 12,5 gives 12 and 4°5
    // gives 4. Text with no leading number gives 0, while leading blanks and a plus sign are
    // accepted.
    const Case cases[] = {
        {u"12.5", 12.5},
        {u"  -0.25", -0.25},
        {u"+3", 3.0},
        {u"1e3", 1000.0},
        {u"116.391 rest", 116.391},
        {u"12,5", 12.0},
        {u"abc", 0.0},
        {u"", 0.0},
        {u"4\u00B05", 4.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(NerqUnicodeString(c.text).ToDouble(), c.expected) << NerqUnicodeString(c.text).ToStd();
}

// Qt and the C library set a comma-decimal locale from the environment; the
// profile numbers must still be written and read with a dot.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The C locale and the C++ global locale are both set to the comma locale, so neither C
        // formatting nor stream-based code keeps the dot.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            FAIL() << "locale de_DE.UTF-8 is not installed (scripts/prepare-test-env.sh generates it)";
        std::locale::global(std::locale("de_DE.UTF-8"));
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 12.5);
        // The probe confirms the locale took effect; without it the test below could pass under
        // the C locale.
        ASSERT_STREQ(probe, "12,5") << "the locale should use a decimal comma";
    }
    void TearDown() override
    {
        // Restores both locales so later tests in the same process run under the C rules.
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
};

TEST_F(CommaLocale, FormatAndToDoubleUseADot)
{
    NerqUnicodeString text;
    text.Format("%f", 12.5);
    // Format is expected to write a dot even though snprintf writes a comma in this locale.
    EXPECT_EQ(text.ToStd(), "12.500000");
    EXPECT_DOUBLE_EQ(NerqUnicodeString(u"12.5").ToDouble(), 12.5);
}

} // namespace

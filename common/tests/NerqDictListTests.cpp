/*
 * Checks that NerqDict keeps one value per key and iterates in key order, that Lookup leaves its
 * out-value alone on a miss, and that NerqDict and NerqList copies are independent while moves
 * leave the source empty.
 */
#include <base/NerqDict.h>
#include <base/NerqList.h>
#include <base/NerqUnicodeString.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<NerqUnicodeString, int>> Entries(const NerqDict<NerqUnicodeString, int>& dict)
{
    // Builds the vector from the dictionary's iterator range, so the comparison sees entries in
    // exactly the order iteration yields them.
    return {dict.begin(), dict.end()};
}

TEST(NerqDictTest, KeysAreUniqueAndOrdered)
{
    NerqDict<NerqUnicodeString, int> dict;
    dict.SetAt(u"b", 1);
    dict.SetAt(u"a", 2);
    // Setting an existing key replaces its value: "b" ends at 3 and the count stays 2.
    dict.SetAt(u"b", 3);
    EXPECT_EQ(dict.GetCount(), 2u);
    EXPECT_EQ(Entries(dict), (std::vector<std::pair<NerqUnicodeString, int>>{{u"a", 2}, {u"b", 3}}));
    int value = 0;
    EXPECT_TRUE(dict.Lookup(u"a", value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(dict.Lookup(u"c", value));
    // The failed lookup of "c" must leave value at the 2 from the previous hit.
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(dict.RemoveKey(u"a"));
    EXPECT_FALSE(dict.RemoveKey(u"a"));
}

TEST(NerqDictTest, CopyAndMove)
{
    NerqDict<NerqUnicodeString, int> dict;
    dict.SetAt(u"k", 1);
    NerqDict<NerqUnicodeString, int> copy(dict);
    copy.SetAt(u"k", 2);
    int value = 0;
    ASSERT_TRUE(dict.Lookup(u"k", value));
    EXPECT_EQ(value, 1);

    NerqDict<NerqUnicodeString, int> moved(std::move(copy));
    // The moved-from dictionary is still read: its count must be zero.
    EXPECT_EQ(copy.GetCount(), 0u);
    NerqDict<NerqUnicodeString, int> target;
    target.SetAt(u"old", 0);
    // Move assignment drops target's own "old" entry; only "k" with the copy's value 2 remains.
    target = std::move(moved);
    EXPECT_EQ(moved.GetCount(), 0u);
    EXPECT_EQ(Entries(target), (std::vector<std::pair<NerqUnicodeString, int>>{{u"k", 2}}));
}

TEST(NerqListTest, KeepsInsertionOrderThroughCopyAndMove)
{
    NerqList<NerqUnicodeString> list;
    list.AddTail(u"b");
    list.AddHead(u"a");
    list.AddTail(u"c");
    NerqList<NerqUnicodeString> copy;
    copy.AddTail(u"old");
    // Copy assignment replaces "old" rather than appending after it.
    copy = list;
    EXPECT_EQ(std::vector<NerqUnicodeString>(copy.begin(), copy.end()),
              (std::vector<NerqUnicodeString>{u"a", u"b", u"c"}));
    NerqList<NerqUnicodeString> moved(std::move(list));
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(moved.GetCount(), 3u);
}

} // namespace

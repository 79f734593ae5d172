/*
 * Tests NerqArray through its public calls: capacity and grow steps, clamped removal, overflow
 * checks that leave the array unchanged, copy and move keeping the grow size, aliasing in Add,
 * Append, Copy and move, and element ownership. The helpers turn an array into a std::vector and a
 * thrown exception into its message, so whole results compare in one expectation.
 */
#include <common/NerqArrayInstances.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Copies the elements out by index.
template <typename T>
std::vector<T> Elements(const NerqArray<T>& array)
{
    std::vector<T> out;
    for (std::uint64_t i = 0; i < array.GetSize(); ++i)
        out.push_back(array[i]);
    return out;
}

// An array holding 0 to count - 1, with the default grow size.
NerqArray<int> Numbers(int count)
{
    NerqArray<int> array;
    for (int i = 0; i < count; ++i)
        array.Add(i);
    return array;
}

// Returns the what() of the thrown exception, or "no exception" when f returns. Exceptions not
// derived from std::exception pass through.
template <typename F>
std::string ExceptionMessage(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

// Reserving capacity allocates nothing: the data stays null until the first Add. The reserved 8 is
// then kept rather than cut to 1.
TEST(NerqArrayTest, DefaultAndReservedArraysHaveNoData)
{
    NerqArray<unsigned char> bytes;
    EXPECT_EQ(bytes.GetSize(), 0u);
    EXPECT_EQ(bytes.GetCapacity(), 0u);
    EXPECT_EQ(bytes.GetGrowSize(), 0u);
    EXPECT_EQ(bytes.GetData(), nullptr);

    bytes.SetCapacity(8);
    EXPECT_EQ(bytes.GetData(), nullptr);
    EXPECT_EQ(bytes.GetCapacity(), 8u);
    bytes.SetCapacity(4);
    EXPECT_EQ(bytes.GetCapacity(), 8u) << "SetCapacity never shrinks";

    bytes.Add(7);
    ASSERT_NE(bytes.GetData(), nullptr);
    EXPECT_EQ(bytes.GetData()[0], 7);
    EXPECT_EQ(bytes.GetCapacity(), 8u);
}

TEST(NerqArrayTest, GrowSizeSetsTheCapacitySteps)
{
    NerqArray<unsigned char> bytes;
    // Capacity 20 with a grow size of 10, grown to size 25, gives 20 + 10 * (2 + 1) = 50, as the
    // message below works out.
    bytes.SetGrowSize(10);
    bytes.SetCapacity(20);
    bytes.SetSize(3);
    bytes[0] = 1;
    bytes.SetSize(25);
    EXPECT_EQ(bytes.GetCapacity(), 50u) << "20 + 10 * (25 / 10 + 1)";
    EXPECT_EQ(bytes.GetSize(), 25u);
    EXPECT_EQ(bytes[0], 1);
    for (std::uint64_t i = 1; i < 25; ++i)
        EXPECT_EQ(bytes[i], 0) << "new bytes are zero, index " << i;

    bytes.SetSize(5);
    EXPECT_EQ(bytes.GetCapacity(), 50u) << "shrinking keeps the capacity";

    NerqArray<int> numbers;
    numbers.SetGrowSize(4);
    numbers.SetCapacity(4);
    // Add returns the index of the new element.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(numbers.Add(i), std::uint64_t(i));
    EXPECT_EQ(numbers.GetCapacity(), 4u);
    EXPECT_EQ(numbers.Add(4), 4u);
    EXPECT_EQ(numbers.GetCapacity(), 8u) << "a full array grows by exactly the grow size";
    EXPECT_EQ(Elements(numbers), (std::vector<int>{0, 1, 2, 3, 4}));
}

// The array is full, so adding names[0] forces a reallocation while the argument still refers into
// the old storage. The long name keeps its text out of the string object, so a dangling copy would
// show.
TEST(NerqArrayTest, AddCopiesAnElementOfTheSameArrayWhileGrowing)
{
    // Checks both the default grow size of 0 and a grow size of 1.
    for (std::uint64_t growSize : {0u, 1u}) {
        NerqArray<NerqUnicodeString> names;
        names.SetGrowSize(growSize);
        names.Add(NerqUnicodeString(u"a long name that does not fit a small string buffer"));
        names.FreeExtra();
        ASSERT_EQ(names.GetSize(), names.GetCapacity());
        names.Add(names[0]);
        EXPECT_EQ(names[1], names[0]) << "grow size " << growSize;
    }
}

// Removing count elements from index is clamped to the elements present. The return value is the
// number removed, and the capacity never changes.
TEST(NerqArrayTest, RemoveAtClampsToTheEnd)
{
    struct Case {
        std::uint64_t index, count, removed;
        std::vector<int> left;
    };
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    // For example, {2, 100}: only indices 2 to 4 exist, so 3 elements are removed and {0, 1} is
    // left. An index at or past the size removes nothing.
    const Case cases[] = {
        {2, 100, 3, {0, 1}},
        {5, 1, 0, {0, 1, 2, 3, 4}},
        {0, 5, 5, {}},
        {1, 2, 2, {0, 3, 4}},
        {4, 1, 1, {0, 1, 2, 3}},
        {0, 0, 0, {0, 1, 2, 3, 4}},
        {3, huge, 2, {0, 1, 2}},     // index + count overflows
        {huge, 1, 0, {0, 1, 2, 3, 4}},
        {1, huge - 1, 4, {0}},       // index + count is exactly the maximum
    };
    for (const Case& c : cases) {
        NerqArray<int> array = Numbers(5);
        const std::uint64_t capacity = array.GetCapacity();
        EXPECT_EQ(array.RemoveAt(c.index, c.count), c.removed) << "RemoveAt(" << c.index << ", " << c.count << ")";
        EXPECT_EQ(Elements(array), c.left) << "RemoveAt(" << c.index << ", " << c.count << ")";
        EXPECT_EQ(array.GetCapacity(), capacity);
    }
}

// RemoveAll frees the storage entirely. FreeExtra shrinks the capacity to the size, frees the
// storage when the size is 0, and leaves an already tight array's storage where it is.
TEST(NerqArrayTest, RemoveAllAndFreeExtraReleaseStorage)
{
    NerqArray<int> array = Numbers(3);
    array.SetCapacity(16);
    array.RemoveAll();
    EXPECT_EQ(array.GetSize(), 0u);
    EXPECT_EQ(array.GetCapacity(), 0u);
    EXPECT_EQ(array.GetData(), nullptr);
    EXPECT_EQ(array.Add(9), 0u) << "an emptied array can be used again";

    NerqArray<int> full = Numbers(3);
    full.FreeExtra();
    const int* data = full.GetData();
    full.FreeExtra();
    EXPECT_EQ(full.GetData(), data) << "nothing happens when size equals capacity";

    NerqArray<int> roomy = Numbers(3);
    roomy.SetCapacity(100);
    roomy.FreeExtra();
    EXPECT_EQ(roomy.GetCapacity(), 3u);
    EXPECT_EQ(Elements(roomy), (std::vector<int>{0, 1, 2}));

    NerqArray<int> reserved;
    reserved.SetCapacity(10);
    reserved.FreeExtra();
    EXPECT_EQ(reserved.GetCapacity(), 0u);
}

// Append returns the old size, which is the index of the first appended element. Appending an
// array to itself copies the two names rather than reading them while they grow.
TEST(NerqArrayTest, AppendReturnsTheFirstNewIndex)
{
    NerqArray<int> array = Numbers(3);
    NerqArray<int> other;
    other.Add(10);
    other.Add(11);
    EXPECT_EQ(array.Append(other), 3u);
    EXPECT_EQ(Elements(array), (std::vector<int>{0, 1, 2, 10, 11}));
    EXPECT_EQ(Elements(other), (std::vector<int>{10, 11}));

    NerqArray<NerqUnicodeString> names;
    names.Add(u"a");
    names.Add(u"b");
    EXPECT_EQ(names.Append(names), 2u) << "appending an array to itself doubles it";
    EXPECT_EQ(names.GetSize(), 4u);
    EXPECT_EQ(names[2], NerqUnicodeString(u"a"));
    EXPECT_EQ(names[3], NerqUnicodeString(u"b"));
}

TEST(NerqArrayTest, SubscriptOutOfRangeThrows)
{
    // An index at or past the size throws out_of_range on both const and non-const arrays, and the
    // contents stay intact.
    NerqArray<int> array = Numbers(2);
    const NerqArray<int>& constArray = array;
    EXPECT_EQ(ExceptionMessage([&] { array[array.GetSize()]; }), "invalid vector<T> subscript");
    EXPECT_EQ(ExceptionMessage([&] { constArray[5]; }), "invalid vector<T> subscript");
    EXPECT_THROW(array[std::uint64_t(-1)], std::out_of_range);
    EXPECT_EQ(Elements(array), (std::vector<int>{0, 1}));
}

TEST(NerqArrayTest, CapacityOverflowThrowsBeforeChangingAnything)
{
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    NerqArray<double> array;
    array.Add(1.5);
    const std::uint64_t capacity = array.GetCapacity();

    EXPECT_EQ(ExceptionMessage([&] { array.SetSize(huge); }), "vector<T> too long");
    EXPECT_EQ(ExceptionMessage([&] { array.SetCapacity(huge / 2); }), "vector<T> too long");

    array.SetGrowSize(huge / 2);  // c + g * (n / g + 1) overflows
    EXPECT_EQ(ExceptionMessage([&] { array.SetSize(capacity + 1); }), "vector<T> too long");

    // After FreeExtra the capacity is 1. The next Add needs 1 + max * (2 / max + 1) = 1 + max,
    // which overflows.
    array.SetGrowSize(huge);
    array.FreeExtra();
    EXPECT_EQ(ExceptionMessage([&] { array.Add(2.5); }), "vector<T> too long");

    EXPECT_EQ(array.GetSize(), 1u);
    EXPECT_EQ(array[0], 1.5);
}

// A copy keeps the grow size but allocates only as many elements as the source holds: 3, not 50.
TEST(NerqArrayTest, CopyKeepsTheGrowSize)
{
    NerqArray<int> source = Numbers(3);
    source.SetGrowSize(7);
    source.SetCapacity(50);

    NerqArray<int> copy(source);
    EXPECT_EQ(Elements(copy), Elements(source));
    EXPECT_EQ(copy.GetGrowSize(), 7u);
    EXPECT_EQ(copy.GetCapacity(), 3u);

    NerqArray<int> assigned = Numbers(10);
    assigned = source;
    EXPECT_EQ(Elements(assigned), Elements(source));
    EXPECT_EQ(assigned.GetGrowSize(), 7u);

    NerqArray<int> copied;
    copied.Copy(source);
    EXPECT_EQ(Elements(copied), Elements(source));
    EXPECT_EQ(copied.GetGrowSize(), 7u);

    // Copying or assigning an array to itself changes nothing, not even its storage or its
    // capacity of 50.
    const int* data = source.GetData();
    source.Copy(source);
    source = *&source;
    EXPECT_EQ(source.GetData(), data);
    EXPECT_EQ(Elements(source), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(source.GetCapacity(), 50u);
}

// A move takes over the storage and leaves the source empty, with no capacity, but with its grow
// size kept.
TEST(NerqArrayTest, MoveLeavesTheSourceEmptyWithItsGrowSize)
{
    NerqArray<NerqUnicodeString> source;
    source.SetGrowSize(5);
    source.Add(u"x");
    const NerqUnicodeString* data = source.GetData();

    NerqArray<NerqUnicodeString> moved(std::move(source));
    EXPECT_EQ(moved.GetData(), data) << "storage is taken over";
    EXPECT_EQ(moved.GetGrowSize(), 5u);
    EXPECT_EQ(source.GetSize(), 0u);
    EXPECT_EQ(source.GetCapacity(), 0u);
    EXPECT_EQ(source.GetGrowSize(), 5u);

    NerqArray<NerqUnicodeString> target;
    target.Add(u"old");
    target = std::move(moved);
    EXPECT_EQ(target.GetData(), data);
    EXPECT_EQ(target.GetGrowSize(), 5u);
    EXPECT_EQ(moved.GetCapacity(), 0u);

    // A move into itself through a reference must keep the elements.
    NerqArray<NerqUnicodeString>& alias = target;
    target = std::move(alias);
    ASSERT_EQ(target.GetSize(), 1u) << "moving into itself keeps the elements";
    EXPECT_EQ(target[0], NerqUnicodeString(u"x"));
}

// Removing, shrinking and destroying the array release the elements, which the shared_ptr counts
// track. Elements that are raw pointers are only dropped; nothing they point at is destroyed.
TEST(NerqArrayTest, ArrayOwnsItsElementsButNotWhatPointersPointAt)
{
    auto shared = std::make_shared<int>(1);
    {
        NerqArray<std::shared_ptr<int>> array;
        for (int i = 0; i < 5; ++i)
            array.Add(shared);
        EXPECT_EQ(shared.use_count(), 6);
        array.RemoveAt(1, 2);
        EXPECT_EQ(shared.use_count(), 4);
        array.SetSize(1);
        EXPECT_EQ(shared.use_count(), 2);
        array.SetSize(3);
        EXPECT_EQ(array[2], nullptr) << "new elements are value-initialized";
    }
    EXPECT_EQ(shared.use_count(), 1) << "the destructor destroys the elements";

    int value = 3;
    NerqArray<int*> pointers;
    pointers.Add(&value);
    pointers.RemoveAll();
    EXPECT_EQ(value, 3);
}

// Copies of arrays of arrays are deep: clearing the source's inner array leaves the copy's inner
// array whole.
TEST(NerqArrayTest, NestedArraysOfNames)
{
    NerqArray<NerqArray<NerqUnicodeString>> groups;
    groups.SetSize(3);
    groups[1].Add(u"Tile_+000_+000.osgb");
    NerqArray<NerqArray<NerqUnicodeString>> copy(groups);
    groups[1].RemoveAll();
    ASSERT_EQ(copy[1].GetSize(), 1u);
    EXPECT_EQ(copy[1][0], NerqUnicodeString(u"Tile_+000_+000.osgb"));
    EXPECT_EQ(copy[0].GetSize(), 0u);
}

} // namespace

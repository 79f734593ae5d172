/*
 * Tests KxSharedPtr's counting through copies, assignment, moves, self-assignment and reset,
 * checked by counting live objects. It also checks that an empty pointer has a count of 0.
 */
#include <model/KxSharedPtr.h>

#include <gtest/gtest.h>

namespace {

struct Counted {
    // Each instance adds one to the int it is given while alive.
    explicit Counted(int* alive) : m_alive(alive) { ++*m_alive; }
    ~Counted() { --*m_alive; }
    int* m_alive;
};

TEST(SharedPtr, PointeeLivesWhileAnyCopyDoes)
{
    int alive = 0;
    KxSharedPtr<Counted> a(new Counted(&alive));
    EXPECT_EQ(a.use_count(), 1);
    {
        KxSharedPtr<Counted> b = a;
        KxSharedPtr<Counted> c;
        c = b;
        EXPECT_EQ(a.use_count(), 3);
        KxSharedPtr<Counted> d = std::move(c);
        // A move leaves the source null and does not change the count.
        EXPECT_TRUE(c.IsNull());
        EXPECT_EQ(d.get(), a.get());
        EXPECT_EQ(a.use_count(), 3);
    }
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(alive, 1);
    // Self-assignment must not free the pointee.
    a = a;
    EXPECT_EQ(alive, 1);
    a.reset(new Counted(&alive));
    // reset to a new object destroys the old one, so one object is still alive.
    EXPECT_EQ(alive, 1);
    a.reset();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(a.use_count(), 0);
    EXPECT_FALSE(a);
}

TEST(SharedPtr, EmptyPointerHasNoCount)
{
    KxSharedPtr<int> empty(nullptr);
    EXPECT_TRUE(empty.IsNull());
    EXPECT_EQ(empty.use_count(), 0);
    KxSharedPtr<int> copy = empty;
    EXPECT_EQ(copy, empty);
}

} // namespace

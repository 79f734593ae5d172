// Boxes and spheres: the empty box and the invalid sphere, merging, the sphere of a
// box and the box of a sphere, growing a sphere, transforming a box.
#include "ExpectNear.h"

#include <math/KxBoundingBox.h>
#include <math/KxBoundingSphere.h>

#include <gtest/gtest.h>

#include <cmath>

TEST(KxBoundingBox, DefaultIsEmptyAndMergeIgnoresEmptyBoxes)
{
    // A default box is empty, with both corners at the origin, so its centre is also the origin.
    KxBoundingBox box;
    EXPECT_TRUE(box.IsEmpty());
    EXPECT_EQ(box.GetMin(), KxVector3d());
    EXPECT_EQ(box.GetMax(), KxVector3d());
    EXPECT_EQ(box.GetCenter(), KxVector3d());

    // Merging an empty box into an empty box keeps the result empty.
    box.Merge(KxBoundingBox());
    EXPECT_TRUE(box.IsEmpty());

    // An empty box takes over the first real box whole, even one far from the origin.
    box.Merge(KxBoundingBox({5, 15, 25}, {15, 25, 35}));
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_EQ(box.GetMin(), KxVector3d(5, 15, 25));
    EXPECT_EQ(box.GetMax(), KxVector3d(15, 25, 35));

    // An empty box merged into a real box changes nothing.
    box.Merge(KxBoundingBox());
    EXPECT_EQ(box.GetMin(), KxVector3d(5, 15, 25));

    // The merge takes the minimum and maximum per axis. Min is (min(5,−1), min(15,20), min(25,30))
    // = (−1,15,25). The centre is (min+max)/2 = ((−1+15)/2, (15+40)/2, (25+35)/2).
    box.Merge(KxBoundingBox({-1, 20, 30}, {6, 40, 31}));
    EXPECT_EQ(box.GetMin(), KxVector3d(-1, 15, 25));
    EXPECT_EQ(box.GetMax(), KxVector3d(15, 40, 35));
    EXPECT_EQ(box.GetCenter(), KxVector3d(7, 27.5, 30));

    // A point extends only the bounds it lies outside of: max x becomes 100, and min y and min z
    // drop to 0.
    box.Merge(KxVector3d(100, 0, 0));
    EXPECT_EQ(box.GetMin(), KxVector3d(-1, 0, 0));
    EXPECT_EQ(box.GetMax(), KxVector3d(100, 40, 35));
}

TEST(KxBoundingBox, CornersAreKeptAsGivenAndSettingOneMakesItNonEmpty)
{
    // A geographic box may carry its corners in either order; nothing reorders them.
    const KxBoundingBox box({10, 5, 0}, {-10, -5, 1});
    EXPECT_EQ(box.GetMin(), KxVector3d(10, 5, 0));
    EXPECT_EQ(box.GetMax(), KxVector3d(-10, -5, 1));

    // Setting the corners on a default box makes it non-empty. Its centre is ((1+4)/2, (2+5)/2,
    // (3+6)/2).
    KxBoundingBox set;
    set.SetMin({1, 2, 3});
    set.SetMax({4, 5, 6});
    EXPECT_FALSE(set.IsEmpty());
    EXPECT_EQ(set.GetCenter(), KxVector3d(2.5, 3.5, 4.5));
}

TEST(KxBoundingBox, TransformBoundsAllEightCorners)
{
    KxBoundingBox box({0, 0, 0}, {2, 1, 1});
    // Corner 0 is the min corner and corner 7 is the max corner.
    const auto corners = box.GetCorners();
    EXPECT_EQ(corners[0], KxVector3d(0, 0, 0));
    EXPECT_EQ(corners[7], KxVector3d(2, 1, 1));

    // A quarter turn about z: (x, y) -> (-y, x).
    box.Transform(KxMatrix4d::RotationXYZ(0, 0, 1.5707963267948966) * KxMatrix4d::Translation(10, 0, 0));
    ExpectVectorNear(box.GetMin(), KxVector3d(9, 0, 0), 1e-12);
    ExpectVectorNear(box.GetMax(), KxVector3d(10, 2, 1), 1e-12);

    // Only the eight corners together give the true extent of a turned box.
    KxBoundingBox cube({-1, -1, -1}, {1, 1, 1});
    cube.Transform(KxMatrix4d::RotationXYZ(0, 0, 0.7853981633974483));
    EXPECT_NEAR(cube.GetMax().x, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(cube.GetMin().y, -std::sqrt(2.0), 1e-12);

    KxBoundingBox empty;
    // Transforming an empty box must not turn its origin corners into a real box at (1,2,3).
    empty.Transform(KxMatrix4d::Translation(1, 2, 3));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(KxBoundingSphere, DefaultIsInvalidAndSphereOfBoxUsesHalfTheDiagonal)
{
    // The invalid sphere has radius −1, and its bounding box is empty.
    const KxBoundingSphere none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetRadius(), -1.0);
    EXPECT_EQ(none.GetCenter(), KxVector3d());
    EXPECT_TRUE(none.GetBoundingBox().IsEmpty());

    struct Case
    {
        const char* name;
        KxBoundingBox box;
        KxVector3d center;
        double radius;
    };
    // Each radius is half the box diagonal. The cube's diagonal is √(3·20²) ≈ 34.64, giving 17.32.
    // The flat box's diagonal is √(4+16+36) = √56, giving √14. An empty box still yields a valid
    // sphere of radius 0 at the origin.
    const Case cases[] = {
        {"cube of side 20", KxBoundingBox({-10, -10, 0}, {10, 10, 20}), {0, 0, 10}, 17.320508075688775},
        {"flat box", KxBoundingBox({0, 0, 0}, {2, 4, 6}), {1, 2, 3}, std::sqrt(14.0)},
        {"point", KxBoundingBox({7, 8, 9}, {7, 8, 9}), {7, 8, 9}, 0.0},
        {"empty box", KxBoundingBox(), {0, 0, 0}, 0.0},
    };
    for (const Case& c : cases)
    {
        // Labels any failure with the case name, since all cases share the same assertions.
        SCOPED_TRACE(c.name);
        const KxBoundingSphere sphere(c.box);
        EXPECT_TRUE(sphere.IsValid());
        ExpectVectorNear(sphere.GetCenter(), c.center, 1e-12);
        EXPECT_NEAR(sphere.GetRadius(), c.radius, 1e-12);
    }
}

TEST(KxBoundingSphere, BoxOfSphereIsTheCubeAroundIt)
{
    // The box is the centre ± the radius on each axis: 10−5 = 5 and 10+5 = 15 in x, and likewise
    // in y and z.
    const KxBoundingBox box = KxBoundingSphere({10, 20, 30}, 5).GetBoundingBox();
    EXPECT_EQ(box.GetMin(), KxVector3d(5, 15, 25));
    EXPECT_EQ(box.GetMax(), KxVector3d(15, 25, 35));
}

TEST(KxBoundingSphere, ExpandByGivesTheSmallestSphereAroundBoth)
{
    struct Case
    {
        const char* name;
        KxBoundingSphere start, added;
        KxVector3d center;
        double radius;
    };
    // "apart": the spheres span −1 to 11 along x, so the centre is 5 and the radius 6.
    // "overlapping, unequal": they span −2 to 7 along y, so the centre is 2.5 and the radius 4.5.
    // "inner": the centre distance 3 plus radius 2 stays within 10.
    const Case cases[] = {
        {"invalid takes over", KxBoundingSphere(), KxBoundingSphere({1, 2, 3}, 4), {1, 2, 3}, 4},
        {"invalid adds nothing", KxBoundingSphere({1, 2, 3}, 4), KxBoundingSphere(), {1, 2, 3}, 4},
        {"inner sphere adds nothing", KxBoundingSphere({0, 0, 0}, 10), KxBoundingSphere({3, 0, 0}, 2), {0, 0, 0}, 10},
        {"outer sphere replaces", KxBoundingSphere({3, 0, 0}, 2), KxBoundingSphere({0, 0, 0}, 10), {0, 0, 0}, 10},
        {"same centre", KxBoundingSphere({1, 1, 1}, 2), KxBoundingSphere({1, 1, 1}, 3), {1, 1, 1}, 3},
        {"apart", KxBoundingSphere({0, 0, 0}, 1), KxBoundingSphere({10, 0, 0}, 1), {5, 0, 0}, 6},
        {"overlapping, unequal", KxBoundingSphere({0, 0, 0}, 2), KxBoundingSphere({0, 3, 0}, 4), {0, 2.5, 0}, 4.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KxBoundingSphere sphere = c.start;
        sphere.ExpandBy(c.added);
        ExpectVectorNear(sphere.GetCenter(), c.center, 1e-12);
        EXPECT_NEAR(sphere.GetRadius(), c.radius, 1e-12);
    }
}

/*
 * Tests how a paged patch gets its bounds from the skeletons of its geodes. The cases cover the
 * order of skeleton matrix and geode position, vertices that are not finite, and a sphere derived
 * from the box, from a stored box or set directly. Empty patches, two-dimensional positions and a
 * level's sphere are checked as well. Each test builds a KxModelNode, asks it for patches and
 * gives them geodes made by the fixture.
 */
#include "ModelTreeFixture.h"

#include <model/KxModelNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(PatchBounds, BoxAppliesSkeletonMatrixThenGeodePosition)
{
    KxModelNode node;
    KxModelPagedPatch* patch = node.CreatePatch();
    KxModelSkeleton* skeleton = MakeSkeleton("s", {0, 0, 0, 1, 2, 3});
    skeleton->SetMatrix(KxMatrix4d::Scaling(2, 2, 2));
    patch->AddGeode(MakeGeode(skeleton, KxMatrix4d::Translation(100, 0, -10)));
    patch->AddGeode(MakeGeode(MakeSkeleton("t", {-1, -1, -1})));

    // (0,0,0) becomes (100,0,-10) and (1,2,3) becomes (102,4,-4). The second geode's (-1,-1,-1)
    // supplies the minimum x and y and the maximum z.
    const KxBoundingBox box = patch->ComputeBoudingBox();
    EXPECT_EQ(box.GetMin(), KxVector3d(-1, -1, -10));
    EXPECT_EQ(box.GetMax(), KxVector3d(102, 4, -1));
    // ComputeBoudingBox also stores the box that GetBoundingBox returns.
    EXPECT_EQ(patch->GetBoundingBox().GetMax(), box.GetMax());
}

// Vertices that are not finite are left out of the box, the first one too.
TEST(PatchBounds, VerticesThatAreNotFiniteAreLeftOut)
{
    // Every case has three vertices, one not finite; the two others are always (1,2,3) and
    // (4,5,6).
    const float nan = std::nanf(""), inf = HUGE_VALF;
    const struct
    {
        const char* name;
        std::vector<float> coordinates;
    } cases[] = {
        {"NaN first", {nan, 0, 0, 1, 2, 3, 4, 5, 6}},
        {"NaN in between", {1, 2, 3, 0, nan, 0, 4, 5, 6}},
        {"infinity first", {0, 0, -inf, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KxModelNode node;
        KxModelPagedPatch* patch = node.CreatePatch();
        patch->AddGeode(MakeGeode(MakeSkeleton("s", c.coordinates)));
        // The box is read straight after AddGeode, with no ComputeBoudingBox call first.
        const KxBoundingBox box = patch->GetBoundingBox();
        EXPECT_EQ(box.GetMin(), KxVector3d(1, 2, 3));
        EXPECT_EQ(box.GetMax(), KxVector3d(4, 5, 6));
    }
}

TEST(PatchBounds, SphereNeverSetIsTheSphereOfTheBox)
{
    KxModelNode node;
    KxModelPagedPatch* patch = node.CreatePatch();
    patch->AddGeode(MakeGeode(MakeSkeleton("s", {0, 0, 0, 2, 4, 4})));

    const KxBoundingSphere derived = patch->GetBoudingSphere();
    // For the box (0,0,0)-(2,4,4) the centre is the midpoint (1,2,2) and the radius half the
    // diagonal: sqrt(4+16+16)/2 = 3.
    EXPECT_EQ(derived.GetCenter(), KxVector3d(1, 2, 2));
    EXPECT_DOUBLE_EQ(derived.GetRadius(), 3.0);

    // A box stored by a reader stands for the geometry.
    patch->SetBoundingBox(KxBoundingBox(KxVector3d(0, 0, 0), KxVector3d(0, 0, 8)));
    // The box (0,0,0)-(0,0,8) has a diagonal of 8, so the radius is 4.
    EXPECT_DOUBLE_EQ(patch->GetBoudingSphere().GetRadius(), 4.0);

    patch->SetBoudingSphere(KxBoundingSphere(KxVector3d(5, 5, 5), 1.0));
    // A sphere set directly takes precedence over the box.
    EXPECT_DOUBLE_EQ(patch->GetBoudingSphere().GetRadius(), 1.0);

    // ComputeBoundingSphere replaces a set sphere by the geometry's.
    EXPECT_DOUBLE_EQ(patch->ComputeBoundingSphere().GetRadius(), 3.0);
    EXPECT_DOUBLE_EQ(patch->GetBoudingSphere().GetRadius(), 3.0);
}

TEST(PatchBounds, PatchWithoutGeometryHasEmptyBoxAndZeroSphere)
{
    KxModelNode node;
    KxModelPagedPatch* patch = node.CreatePatch();
    patch->AddGeode(new KxModelGeode);
    EXPECT_TRUE(patch->ComputeBoudingBox().IsEmpty());
    // An empty box gives a zero-radius sphere, not an invalid one.
    EXPECT_DOUBLE_EQ(patch->GetBoudingSphere().GetRadius(), 0.0);
    EXPECT_TRUE(patch->GetSkeletons().empty());
}

TEST(PatchBounds, PositionsOfTwoDimensionsLieInThePlaneZero)
{
    KxModelSkeleton* skeleton = new KxModelSkeleton(u"flat");
    auto* vertices = new KxVertexDataPackage;
    vertices->m_nVertexDimension = 2;
    // Two floats per vertex: the vertices are (1,2) and (3,4).
    vertices->m_Vertices = {1, 2, 3, 4};
    skeleton->SetDataPackRef(vertices, nullptr);
    KxModelNode node;
    KxModelPagedPatch* patch = node.CreatePatch();
    patch->AddGeode(MakeGeode(skeleton));

    EXPECT_EQ(skeleton->GetVertexCount(), 2u);
    EXPECT_EQ(skeleton->GetVertex(1), KxVector3d(3, 4, 0));
    skeleton->SetVertex(1, KxVector3d(5, 6, 7));
    // Only x and y are written into a two-dimensional package; the z of 7 is dropped.
    EXPECT_EQ(skeleton->GetRenderDataPack().m_VertexDataPackage.m_Vertices, (std::vector<float>{1, 2, 5, 6}));
    // Index 9 lies past the two vertices: the read gives the zero vector and the write below is
    // ignored.
    EXPECT_EQ(skeleton->GetVertex(9), KxVector3d());
    skeleton->SetVertex(9, KxVector3d(1, 1, 1));
    // The moved vertex (5,6) lies at z 0, which sets the maximum.
    EXPECT_EQ(patch->ComputeBoudingBox().GetMax(), KxVector3d(5, 6, 0));
}

TEST(PatchBounds, LevelSphereIsKeptAsSet)
{
    KxModelNode node;
    KxModelPagedLOD* lod = node.AddPagedLOD();
    // A level's sphere is never derived from geometry: it is invalid until set and returned
    // exactly as set.
    EXPECT_FALSE(lod->GetBoudingSphere().IsValid());
    lod->SetBoudingSphere(KxBoundingSphere(KxVector3d(0, 0, 0), 6378137.0));
    lod->SetRangeMode(RM_PIXEL_SIZE_ON_SCREEN);
    EXPECT_DOUBLE_EQ(lod->GetBoudingSphere().GetRadius(), 6378137.0);
    EXPECT_EQ(lod->GetRangeMode(), RM_PIXEL_SIZE_ON_SCREEN);
}

} // namespace

/*
 * Tests render-operation trees. A group owns a paged level that owns a geode, the group keeps
 * geometries by name, and geodes list the same geometries. The cases cover boxes over point
 * positions, replacing a geometry by name, and geometries without positions.
 */
#include <model/KxRenderOperationNode.h>

#include <gtest/gtest.h>

namespace {

// Only positions are set, three floats per point.
KxRenderOperationGeometry* MakePoints(const char* name, std::vector<float> positions)
{
    auto* geometry = new KxRenderOperationGeometry(NerqUnicodeString(name));
    geometry->GetVertexDataPackage().m_Vertices = std::move(positions);
    return geometry;
}

TEST(RenderOperationTree, PointCloudTreeOfOneChild)
{
    KxRenderOperationGroup group;
    auto* lod = new KxRenderOperationPagedLOD;
    auto* geode = new KxRenderOperationGeode;
    group.AddChild(lod);
    lod->AddChild(geode);
    KxRenderOperationGeometry* points = MakePoints("child", {0, 0, 0, 4, -2, 6});
    // The group takes points by name while the geode refers to the same object.
    group.AddRenderOperationGeoemtry(points->GetName(), points);
    geode->AddGeometry(points);

    const KxBoundingBox box = geode->ComputerBoundingBox();
    EXPECT_EQ(box.GetMin(), KxVector3d(0, -2, 0));
    EXPECT_EQ(box.GetMax(), KxVector3d(4, 0, 6));
    // Computing the geode's box also stored the geometry's own box.
    EXPECT_EQ(points->GetBoundingBox().GetMax(), KxVector3d(4, 0, 6));

    lod->GetFileNames().push_back(u"child.s3mb");
    lod->GetRanges().emplace_back(0.0f, 400.0f);
    lod->SetBoundingSphere(KxBoundingSphere(box));

    ASSERT_EQ(group.GetNumChildren(), 1);
    // Child 0 is the paged level added above; GetType confirms this before the cast's fields are
    // read.
    const auto* readLod = static_cast<const KxRenderOperationPagedLOD*>(group.GetChild(0));
    EXPECT_EQ(readLod->GetType(), RO_PAGED_LOD);
    EXPECT_EQ(readLod->GetNumChildren(), 1);
    EXPECT_EQ(readLod->GetChild(0)->GetType(), RO_GEODE);
    EXPECT_EQ(readLod->GetFileNames()[0], NerqUnicodeString(u"child.s3mb"));
    EXPECT_FLOAT_EQ(readLod->GetRanges()[0].second, 400.0f);
    // Index 1 lies past the one child: null.
    EXPECT_EQ(group.GetChild(1), nullptr);
    EXPECT_EQ(group.GetGeometries().size(), 1u);
}

TEST(RenderOperationTree, GeometryReplacedByNameStaysDrawable)
{
    KxRenderOperationGroup group;
    auto* geode = new KxRenderOperationGeode;
    group.AddChild(geode);
    KxRenderOperationGeometry* first = MakePoints("same", {1, 1, 1});
    group.AddRenderOperationGeoemtry(u"same", first);
    geode->AddGeometry(first);
    // The second geometry under "same" takes the name. The first is moved aside rather than
    // destroyed, so the geode's pointer stays valid. The null geometry is ignored, leaving one
    // entry.
    group.AddRenderOperationGeoemtry(u"same", MakePoints("same", {2, 2, 2}));
    group.AddRenderOperationGeoemtry(u"null", nullptr);

    EXPECT_EQ(group.GetGeometries().size(), 1u);
    // A maximum of (1,1,1) shows that the geode still draws the first geometry.
    EXPECT_EQ(geode->ComputerBoundingBox().GetMax(), KxVector3d(1, 1, 1));
}

TEST(RenderOperationTree, GeometryWithoutPositionsHasEmptyBox)
{
    KxRenderOperationGeometry geometry(u"none");
    // Without positions the box is empty, and so is the box of a geode with no geometries.
    EXPECT_TRUE(geometry.ComputerBoundingBox().IsEmpty());
    KxRenderOperationGeode geode;
    EXPECT_TRUE(geode.ComputerBoundingBox().IsEmpty());
}

} // namespace

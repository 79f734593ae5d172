// Skeletons moved from a projected system into the local frame (east-north-up
// metres of the WGS84 ellipsoid, where PROJ puts each vertex): shared ones are
// copied first so every geode is placed once and right.
#include "S3MTestSupport.h"

#include <s3m/S3MBThread.h>
#include <s3m/SkeletonLocalFrame.h>

#include <model/KxModelNode.h>
#include <projection/KxPrjCoordSys.h>

#include <gtest/gtest.h>

#include <set>

namespace {

// Builds a skeleton whose only vertex is `at`, narrowed to float, with no index data.
KxModelSkeleton* OneVertexMesh(const char16_t* name, const KxVector3d& at)
{
    auto* skeleton = new KxModelSkeleton(name);
    auto* vertices = new KxVertexDataPackage;
    vertices->m_Vertices = {float(at.x), float(at.y), float(at.z)};
    skeleton->SetDataPackRef(vertices, nullptr);
    return skeleton;
}

// Two geodes built from one pack share both skeletons. After the move, each geode must hold two
// entities and all four names must differ, which shows the shared skeletons were copied.
TEST(SkeletonLocalFrame, ASkeletonTwoGeodesShareIsCopiedAndEachGeodePlacedOnce)
{
    KxModelNode node;
    KxModelPagedPatch* patch = node.CreatePatch();
    KxModelEMapPack pack;
    pack.AddSkeleton(OneVertexMesh(u"mesh", KxVector3d(1, 2, 3)));
    pack.AddSkeleton(OneVertexMesh(u"mesh#1", KxVector3d(0, 0, 0)));  // a name the copy must not take
    const KxVector3d offsets[2] = {KxVector3d(10, 0, 0), KxVector3d(0, 20, 5)};
    for (const KxVector3d& offset : offsets) {
        auto* geode = new KxModelGeode;
        geode->MakeFrom(pack);
        geode->SetPosition(KxMatrix4d::Translation(offset));
        patch->AddGeode(geode);
    }
    pack.Clear();

    KxPrjCoordSys utm(32650);
    const NerqPoint3D position(500000, 4400000, 30);
    // The insert position is given in EPSG:32650 metres, the same system the vertices and offsets
    // are in.
    ASSERT_TRUE(S3MBThread::TransformModelNode(position, &utm, &node));

    // The local frame's origin is the insert position, as PROJ turns it into geodetic coordinates.
    const s3mtest::Geo origin = s3mtest::ProjInverse("EPSG:32650", {{500000, 4400000, 30}}).front();
    std::set<NerqUnicodeString> names;
    const std::vector<KxModelGeode*> geodes = patch->GetGeodes();
    for (size_t g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        // Each geode's offset has been folded into its vertices, so its matrix is left as the
        // identity.
        EXPECT_EQ(geodes[g]->GetPosition(), KxMatrix4d::IDENTITY);
        const auto entities = geodes[g]->GetEntityNames(true);
        ASSERT_EQ(entities.size(), 2u);
        for (const NerqUnicodeString& name : entities) {
            names.insert(name);
            KxSharedPtr<KxModelSkeleton> skeleton = geodes[g]->GetSkeleton(name);
            const KxVector3d v = skeleton->GetVertex(0);
            // Maps the stored local-frame vertex back to geodetic coordinates so PROJ's answer can
            // be the reference.
            const s3mtest::Geo got = s3mtest::FromLocalFrame(origin, v.x, v.y, v.z);
            // Which source vertex this is: the one PROJ puts nearest.
            const auto candidates = s3mtest::ProjInverse(
                "EPSG:32650", {{500000 + 1 + offsets[g].x, 4400002 + offsets[g].y, 33 + offsets[g].z},
                               {500000 + offsets[g].x, 4400000 + offsets[g].y, 30 + offsets[g].z}});
            // Taking the nearer candidate spares the test from knowing which name holds which
            // source vertex. For geode 1, "mesh" should land at UTM (500001, 4400022, 38).
            const double nearest = std::min(s3mtest::Metres(got, candidates[0]), s3mtest::Metres(got, candidates[1]));
            EXPECT_LT(nearest, 0.01) << name.ToStd();
        }
    }
    // Two geodes times two skeletons gives four names, and four distinct ones means no copy reused
    // a name.
    EXPECT_EQ(names.size(), 4u) << "four distinct skeletons, no name used twice";
}

TEST(SkeletonLocalFrame, WithoutASystemNothingChangesAndAnEmptyMeshOnlyLosesItsMatrix)
{
    KxSharedPtr<KxModelSkeleton> mesh(OneVertexMesh(u"m", KxVector3d(1, 2, 3)));
    mesh->SetMatrix(KxMatrix4d::Translation(5, 6, 7));
    // With no coordinate system the call still succeeds and leaves both the vertex and the matrix
    // as they were.
    EXPECT_TRUE(TransformSkeletonProjectedToLocalFrame(NerqPoint3D(500000, 4400000, 0), nullptr, mesh,
                                                       KxMatrix4d::IDENTITY, KxMatrix4d::IDENTITY));
    EXPECT_EQ(mesh->GetVertex(0), KxVector3d(1, 2, 3));
    EXPECT_EQ(mesh->GetMatrix(), KxMatrix4d::Translation(5, 6, 7));

    KxPrjCoordSys utm(32650);
    // A skeleton with no vertex data still loses its matrix, which is reset to the identity.
    KxSharedPtr<KxModelSkeleton> empty(new KxModelSkeleton(u"e"));
    empty->SetMatrix(KxMatrix4d::Translation(5, 6, 7));
    EXPECT_TRUE(TransformSkeletonProjectedToLocalFrame(NerqPoint3D(500000, 4400000, 0), &utm, empty,
                                                       KxMatrix4d::IDENTITY, KxMatrix4d::IDENTITY));
    EXPECT_EQ(empty->GetMatrix(), KxMatrix4d::IDENTITY);

    // A point far outside the zone's domain is refused and the mesh kept.
    KxSharedPtr<KxModelSkeleton> far(OneVertexMesh(u"f", KxVector3d(1e9, 1e9, 0)));
    // The call reports false, and the vertex is checked to be unchanged.
    EXPECT_FALSE(TransformSkeletonProjectedToLocalFrame(NerqPoint3D(0, 0, 0), &utm, far, KxMatrix4d::IDENTITY,
                                                        KxMatrix4d::IDENTITY));
    EXPECT_EQ(far->GetVertex(0), KxVector3d(1e9, 1e9, 0));
}

} // namespace

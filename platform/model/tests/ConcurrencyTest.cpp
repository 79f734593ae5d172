/*
 * Builds and drops model trees on eight threads at once, each adding the same shared texture. The
 * test checks that every merged patch gets the right sphere and that the texture's count returns
 * to one.
 */
#include "ModelTreeFixture.h"

#include <model/KxModelNode.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// One texture shared by the trees of all threads: its count is the only
// state the threads touch together.
void BuildAndDropTrees(const KxSharedPtr<KxModelTexture>& texture, int rounds, double* radius)
{
    for (int round = 0; round < rounds; ++round) {
        KxModelNode node;
        KxModelPagedLOD* lod = node.AddPagedLOD();
        for (int p = 0; p < 4; ++p) {
            KxModelPagedPatch* patch = lod->CreatePagedPatch(float(p));
            KxModelEMapPack pack;
            pack.AddSkeleton(MakeSkeleton("s", {0, 0, 0, float(p + 1), 0, 0}));
            pack.AddTexture(texture);
            auto* geode = new KxModelGeode;
            geode->MakeFrom(pack);
            patch->AddGeode(geode);
            patch->AddChild(node.CreatePatch());
        }
        // The links now hang below the patches; the node still owns them after its own list is
        // emptied.
        node.GetDataPatches(-1).clear();
        KxModelNode copy;
        KxModelPagedPatch* merged = copy.AddPagedLOD()->CreatePagedPatch();
        // Patch 3 holds (0,0,0) and (4,0,0), so the merged sphere has radius 2.
        merged->MakeFrom(lod, lod->GetPagedPatch(3));
        node.Clear(true);
        *radius = merged->ComputeBoundingSphere().GetRadius();
    }
}

TEST(ModelTreeThreads, EightThreadsBuildAndDropTreesAtOnce)
{
    KxSharedPtr<KxModelTexture> texture(new KxModelTexture(u"shared"));
    std::vector<double> radii(8, 0.0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(BuildAndDropTrees, texture, 200, &radii[t]);
    for (std::thread& thread : threads)
        thread.join();
    for (double radius : radii)
        EXPECT_DOUBLE_EQ(radius, 2.0);
    // A count of 1 means every reference taken by the trees, the merged copies and the threads'
    // handles was released.
    EXPECT_EQ(texture.use_count(), 1);
}

} // namespace

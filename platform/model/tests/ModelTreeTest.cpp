/*
 * Tests the ownership and lookup rules of the model tree. A KxModelNode creates and owns every
 * patch, whether it sits in the node's own list, a level's list or below another patch, so callers
 * can empty those lists without freeing anything. Lookups out of range give null or an empty list,
 * and AddChild takes only patches of the same node. Further cases cover MakeFrom, entity maps,
 * swapping a shared skeleton for a private copy, and material passes.
 */
#include "ModelTreeFixture.h"

#include <model/KxModelNode.h>

#include <gtest/gtest.h>

namespace {

TEST(ModelTree, NodeOwnsPatchesThatListsNoLongerShow)
{
    auto node = std::make_unique<KxModelNode>();
    KxModelPagedLOD* lod = node->AddPagedLOD();
    KxModelPagedPatch* patch = lod->CreatePagedPatch(12.5f);
    patch->AddGeode(MakeGeode(MakeSkeleton("a", {0, 0, 0, 1, 1, 1, 2, 0, 0})));
    KxModelPagedPatch* link = node->CreatePatch();
    link->SetFileName(u"child.s3mb");
    // link comes from the same node as patch, so AddChild accepts it.
    ASSERT_TRUE(patch->AddChild(link));

    // The caller empties the node's own list once the link hangs below the patch.
    node->GetDataPatches(-1).clear();
    EXPECT_EQ(node->GetDataPatcheCount(-1), 0);
    ASSERT_EQ(patch->GetChildren().size(), 1u);
    EXPECT_EQ(patch->GetChildren()[0]->GetFileName(), NerqUnicodeString(u"child.s3mb"));
    EXPECT_FLOAT_EQ(patch->GetLODDistance(), 12.5f);

    // Emptying a level's list destroys nothing either; the node frees all.
    node->GetDataPatches(0).clear();
    EXPECT_EQ(lod->GetPagedPatchCount(), 0);
    EXPECT_EQ(link->GetFileName(), NerqUnicodeString(u"child.s3mb"));
    node.reset();
}

TEST(ModelTree, ClearEmptiesTheNodeAndItStaysUsable)
{
    KxModelNode node;
    node.AddPagedLOD()->CreatePagedPatch()->AddGeode(MakeGeode(MakeSkeleton("a", {1, 2, 3})));
    node.CreatePatch();
    node.Clear(true);
    EXPECT_EQ(node.GetPagedLODCount(), 0);
    EXPECT_EQ(node.GetDataPatcheCount(-1), 0);
    EXPECT_EQ(node.GetPagedLOD(0), nullptr);
    // A missing level gives an empty list, not an error.
    EXPECT_TRUE(node.GetDataPatches(0).empty());
    // After Clear, the node takes new levels again starting at index 0.
    node.AddPagedLOD()->CreatePagedPatch();
    EXPECT_EQ(node.GetDataPatcheCount(0), 1);
}

TEST(ModelTree, OutOfRangeIndicesGiveNothing)
{
    KxModelNode node;
    KxModelPagedLOD* lod = node.AddPagedLOD();
    EXPECT_EQ(node.GetPagedLOD(1), nullptr);
    EXPECT_EQ(node.GetPagedLOD(-1), nullptr);
    EXPECT_EQ(lod->GetPagedPatch(0), nullptr);
    EXPECT_EQ(node.GetDataPatcheCount(5), 0);
    // A caller that fills the list handed out for a missing level adds nothing.
    node.GetDataPatches(7).push_back(node.CreatePatch());
    EXPECT_TRUE(node.GetDataPatches(7).empty());
}

TEST(ModelTree, AddChildRefusesPatchesItCannotKeepAlive)
{
    KxModelNode node;
    KxModelPagedPatch* patch = node.CreatePatch();
    auto other = std::make_unique<KxModelNode>();
    // A patch from another node is refused, because that node can die first, as other does below.
    // The patch itself and null are refused as well.
    EXPECT_FALSE(patch->AddChild(other->CreatePatch()));
    EXPECT_FALSE(patch->AddChild(patch));
    EXPECT_FALSE(patch->AddChild(nullptr));
    other.reset();
    // Nothing was added, so destroying other leaves no children behind.
    EXPECT_TRUE(patch->GetChildren().empty());
}

TEST(ModelTree, MakeFromContentOutlivesTheSourceNode)
{
    KxModelNode target;
    KxModelPagedPatch* copy = target.AddPagedLOD()->CreatePagedPatch();
    {
        auto source = std::make_unique<KxModelNode>();
        KxModelPagedLOD* lod = source->AddPagedLOD();
        KxModelPagedPatch* patch = lod->CreatePagedPatch(3.0f);
        patch->SetFileName(u"source.osgb");
        patch->AddGeode(MakeGeode(MakeSkeleton("a", {1, 2, 3, 4, 5, 6}), KxMatrix4d::Translation(10, 0, 0)));
        patch->AddChild(source->CreatePatch());
        copy->SetFileName(u"target.s3mb");
        // MakeFrom copies the LOD distance and skeletons but not the children, and the target
        // keeps its own file name.
        copy->MakeFrom(lod, patch);
    }
    EXPECT_EQ(copy->GetFileName(), NerqUnicodeString(u"target.s3mb"));
    EXPECT_TRUE(copy->GetChildren().empty());
    EXPECT_FLOAT_EQ(copy->GetLODDistance(), 3.0f);
    ASSERT_EQ(copy->GetSkeletons().size(), 1u);
    EXPECT_EQ(copy->GetSkeletons()[0]->GetVertex(1), KxVector3d(4, 5, 6));
    const KxBoundingBox box = copy->ComputeBoudingBox();
    // The geode's translation of 10 in x takes (1,2,3) to (11,2,3) and (4,5,6) to (14,5,6).
    EXPECT_EQ(box.GetMin(), KxVector3d(11, 2, 3));
    EXPECT_EQ(box.GetMax(), KxVector3d(14, 5, 6));
}

TEST(ModelTree, GeodesOfNodeAndLevelsDoNotOverlap)
{
    KxModelNode node;
    node.CreatePatch()->AddGeode(MakeGeode(MakeSkeleton("own", {0, 0, 0})));
    KxModelPagedLOD* lod = node.AddPagedLOD();
    KxModelPagedPatch* paged = lod->CreatePagedPatch();
    paged->AddGeode(MakeGeode(MakeSkeleton("paged", {0, 0, 0})));
    KxModelPagedPatch* child = node.CreatePatch();
    child->AddGeode(MakeGeode(MakeSkeleton("child", {0, 0, 0})));
    paged->AddChild(child);
    // Removes child, the last patch created, from the node's own list now that it hangs below
    // paged.
    node.GetDataPatches(-1).pop_back();

    const auto names = [](const std::vector<KxModelGeode*>& geodes) {
        std::vector<NerqUnicodeString> result;
        for (const KxModelGeode* geode : geodes)
            result.push_back(geode->GetEntityNames()[0]);
        return result;
    };
    EXPECT_EQ(names(node.GetGeodes()), std::vector<NerqUnicodeString>{u"own"});
    EXPECT_EQ(names(lod->GetGeodes()), std::vector<NerqUnicodeString>{u"paged"});

    // The entity maps reach every patch the node owns, links included.
    KxModelEntityMap<KxModelSkeleton> skeletons;
    node.GetMapSkeleton(skeletons);
    // own, paged and child each add one skeleton, for 3.
    EXPECT_EQ(skeletons.size(), 3u);
}

TEST(ModelTree, EntityMapsCollectMaterialsAndTextures)
{
    KxModelNode node;
    KxModelEMapPack pack;
    KxModelSkeleton* skeleton = MakeSkeleton("mesh", {0, 0, 0});
    skeleton->SetMaterialName(u"mat");
    pack.AddSkeleton(skeleton);
    KxModelMaterial* material = new KxModelMaterial(u"mat");
    material->SetTextureName({u"tex"});
    pack.AddMaterial(material);
    pack.AddTexture(KxSharedPtr<KxModelTexture>(new KxModelTexture(u"tex")));
    // A null texture handle is added as well but does not appear in the texture map.
    pack.AddTexture(KxSharedPtr<KxModelTexture>());
    auto* geode = new KxModelGeode;
    geode->MakeFrom(pack);
    // The geode keeps its entities after the pack is cleared.
    pack.Clear();
    node.AddPagedLOD()->CreatePagedPatch()->AddGeode(geode);

    KxModelEntityMap<KxModelMaterial> materials;
    node.GetMapMaterial3D(materials);
    KxModelEntityMap<KxModelTexture> textures;
    node.GetMapTextureData(textures);
    ASSERT_EQ(materials.size(), 1u);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(materials.begin()->second->GetTextureNames(), std::vector<NerqUnicodeString>{u"tex"});
    EXPECT_EQ(textures.begin()->second->GetName(), NerqUnicodeString(u"tex"));
    // With false, names come as skeleton, material, texture.
    EXPECT_EQ(geode->GetEntityNames(false), (std::vector<NerqUnicodeString>{u"mesh", u"mat", u"tex"}));
}

TEST(ModelTree, GeodeGetsAPrivateCopyOfASharedSkeleton)
{
    KxModelEMapPack pack;
    pack.AddSkeleton(MakeSkeleton("shared", {1, 1, 1}));
    KxModelGeode first;
    KxModelGeode second;
    first.MakeFrom(pack);
    second.MakeFrom(pack);
    pack.Clear();

    EXPECT_TRUE(first.IsSkeletonShared(u"shared"));
    KxSharedPtr<KxModelSkeleton> old = first.GetSkeleton(u"shared");
    EXPECT_EQ(old.use_count(), 3); // two geodes and this handle
    KxSharedPtr<KxModelSkeleton> copy = first.CreateSkeleton(u"shared#1");
    *copy = *old;
    copy->SetName(u"shared#1");
    // RemoveSkeleton returns the handle it removed; a missing name returns a null handle, as the
    // last check shows.
    EXPECT_EQ(first.RemoveSkeleton(u"shared"), old);
    // Only the copy changes; second still holds the original.
    copy->SetVertex(0, KxVector3d(7, 7, 7));

    old.reset();
    copy.reset();
    // With the local handles gone, first's copy and second's original each have one geode holding
    // them, so neither counts as shared; a missing name also gives false.
    EXPECT_FALSE(first.IsSkeletonShared(u"shared#1"));
    EXPECT_FALSE(second.IsSkeletonShared(u"shared"));
    EXPECT_FALSE(second.IsSkeletonShared(u"missing"));
    EXPECT_EQ(first.GetEntityNames(), std::vector<NerqUnicodeString>{u"shared#1"});
    EXPECT_EQ(second.GetSkeleton(u"shared")->GetVertex(0), KxVector3d(1, 1, 1));
    EXPECT_EQ(first.GetSkeleton(u"shared#1")->GetVertex(0), KxVector3d(7, 7, 7));
    EXPECT_TRUE(first.RemoveSkeleton(u"missing").IsNull());
}

TEST(ModelTree, MaterialPassesAndDefaults)
{
    KxModelMaterial material(u"m");
    EXPECT_EQ(material.getTechnique(0), nullptr);
    EXPECT_TRUE(material.GetTextureNames().empty());

    material.SetTextureName({u"a", u"b"});
    // Setting texture names creates technique 0 with a pass 0.
    ASSERT_NE(material.getTechnique(0), nullptr);
    KxPass* pass = material.getTechnique(0)->getPass(0);
    ASSERT_NE(pass, nullptr);
    pass->m_Diffuse = KxColorValue3D(1, 0, 0, 0.5);
    pass->m_bTransparent = true;
    EXPECT_EQ(material.GetTextureNames(), (std::vector<NerqUnicodeString>{u"a", u"b"}));
    EXPECT_EQ(material.getTechnique(0)->getPass(1), nullptr);
    EXPECT_EQ(material.getTechnique(1), nullptr);

    // MakeDefault keeps the name but leaves one fresh opaque pass and no texture names.
    material.MakeDefault();
    EXPECT_EQ(material.GetName(), NerqUnicodeString(u"m"));
    EXPECT_EQ(material.getNumTechniques(), 1);
    const KxPass* fresh = material.getTechnique(0)->getPass(0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->m_bTransparent);
    EXPECT_EQ(fresh->m_Diffuse.GetValue(), 0xFFFFFFFFu);
    EXPECT_TRUE(material.GetTextureNames().empty());

    const KxModelEntity& entity = material;
    EXPECT_EQ(entity.GetType(), ET_MATERIAL);
    EXPECT_EQ(entity.GetName(), NerqUnicodeString(u"m"));
}

} // namespace

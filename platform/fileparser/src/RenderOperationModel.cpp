/*
 * Converts a render-operation tree into a model node. RenderOperationGroupToModel walks the
 * group's direct children: each paged level of detail becomes a paged level of its own, and the
 * geodes under every other child, gathered depth first by CollectGeodes, go into one patch that
 * the node owns. MakeGeode turns each gathered geode into a model geode with one skeleton per
 * geometry.
 */
#include "RenderOperationModel.h"

#include <algorithm>

namespace {

// Null geometries are skipped, so the geode may get fewer skeletons than its source has
// geometries.
KxModelGeode* MakeGeode(const KxRenderOperationGeode& source)
{
    auto geode = new KxModelGeode;
    for (const KxRenderOperationGeometry* geometry : source.GetGeometries()) {
        if (!geometry)
            continue;
        auto skeleton = new KxModelSkeleton(geometry->GetName());
        KxRenderDataPackage& data = skeleton->GetRenderDataPack();
        data.m_VertexDataPackage = geometry->GetVertexDataPackage();
        data.m_arrIndexPackage = geometry->GetIndexPackages();
        // A geometry with no index packages gets one empty point-list package, so its vertices are
        // drawn as points.
        if (data.m_arrIndexPackage.empty()) {
            data.m_arrIndexPackage.emplace_back();
            data.m_arrIndexPackage.back().m_enOperationType = PT_POINT_LIST;
        }
        geode->GetEMapPack().AddSkeleton(skeleton);
    }
    return geode;
}

// Every geode below a node of the render-operation tree, depth first.
void CollectGeodes(const KxRenderOperationNode* node, std::vector<const KxRenderOperationGeode*>& geodes)
{
    if (!node)
        return;
    if (node->GetType() == RO_GEODE) {
        geodes.push_back(static_cast<const KxRenderOperationGeode*>(node));
        return;
    }
    // Every node that is not a geode is walked as a group, paged levels included.
    const auto* group = static_cast<const KxRenderOperationGroup*>(node);
    for (int i = 0; i < group->GetNumChildren(); ++i)
        CollectGeodes(group->GetChild(i), geodes);
}

} // namespace

void RenderOperationGroupToModel(const KxRenderOperationGroup& group, KxModelNode& node)
{
    KxModelPagedPatch* own = nullptr;
    for (int i = 0; i < group.GetNumChildren(); ++i) {
        const KxRenderOperationNode* child = group.GetChild(i);
        if (!child)
            continue;
        std::vector<const KxRenderOperationGeode*> geodes;
        if (child->GetType() != RO_PAGED_LOD) {
            CollectGeodes(child, geodes);
            // The node's own patch is made lazily, for the first non-paged child that yields a
            // geode, and is shared by all later ones.
            if (!own && !geodes.empty())
                own = node.CreatePatch();
            for (const KxRenderOperationGeode* geode : geodes)
                own->AddGeode(MakeGeode(*geode));
            continue;
        }
        const auto* source = static_cast<const KxRenderOperationPagedLOD*>(child);
        KxModelPagedLOD* lod = node.AddPagedLOD();
        // Mode 1 is pixel size on screen; 0 and every other value mean distance from the eye
        // point.
        lod->SetRangeMode(source->GetRangeMode() == 1 ? RM_PIXEL_SIZE_ON_SCREEN : RM_DISTANCE_FROM_EYE_POINT);
        lod->SetBoudingSphere(source->GetBoundingSphere());
        const auto& ranges = source->GetRanges();
        const auto& files = source->GetFileNames();
        // The distance is the first range's second value, so {0, 400} gives 400. With no ranges it
        // is 0.
        KxModelPagedPatch* patch = lod->CreatePagedPatch(ranges.empty() ? 0.0f : ranges.front().second);
        if (!files.empty())
            patch->SetFileName(files.front());
        for (int k = 0; k < source->GetNumChildren(); ++k)
            CollectGeodes(source->GetChild(k), geodes);
        for (const KxRenderOperationGeode* geode : geodes)
            patch->AddGeode(MakeGeode(*geode));
        // The box comes from the geodes just added; a valid sphere from the source then replaces
        // the computed sphere.
        patch->ComputeBoudingBox();
        if (source->GetBoundingSphere().IsValid())
            patch->SetBoudingSphere(source->GetBoundingSphere());
        for (const NerqUnicodeString& file : files) {
            KxModelPagedPatch* link = node.CreatePatch();
            link->SetFileName(file);
            patch->AddChild(link);
        }
        // The links belong to the patch, not to the node's own list.
        std::vector<KxModelPagedPatch*>& list = node.GetDataPatches(-1);
        // Runs after every paged level, so links that earlier levels made are dropped too, while
        // the own patch stays.
        list.erase(std::remove_if(list.begin(), list.end(), [own](KxModelPagedPatch* p) { return p != own; }),
                   list.end());
    }
}

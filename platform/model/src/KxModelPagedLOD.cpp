/*
 * A paged level lists patches made by its node, so the node owns them and the level only keeps
 * their order and distances.
 */
#include <model/KxModelPagedLOD.h>

#include <model/KxModelNode.h>

KxModelPagedPatch* KxModelPagedLOD::CreatePagedPatch(float distance)
{
    // The patch is owned by the node and is destroyed with it, not with this level.
    KxModelPagedPatch* patch = m_pNode->NewPatch();
    patch->SetLODDistance(distance);
    m_Patches.push_back(patch);
    return patch;
}

KxModelPagedPatch* KxModelPagedLOD::GetPagedPatch(int index) const
{
    return index >= 0 && index < GetPagedPatchCount() ? m_Patches[index] : nullptr;
}

std::vector<KxModelGeode*> KxModelPagedLOD::GetGeodes() const
{
    std::vector<KxModelGeode*> geodes;
    // Geodes come patch by patch, in the order the patches were created.
    for (const KxModelPagedPatch* patch : m_Patches) {
        const std::vector<KxModelGeode*> own = patch->GetGeodes();
        geodes.insert(geodes.end(), own.begin(), own.end());
    }
    return geodes;
}

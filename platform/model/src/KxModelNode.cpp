/*
 * A node owns every patch it hands out in m_OwnedPatches, all made through NewPatch. Plain patches
 * from CreatePatch are also listed in m_DataPatches, and each KxModelPagedLOD lists the patches it
 * made through the node. Index -1 selects the plain patches and other indexes select a paged
 * level. The entity collectors scan every owned patch, so they see plain and paged patches alike.
 */
#include <model/KxModelNode.h>

KxModelNode::~KxModelNode() = default;

KxModelPagedLOD* KxModelNode::AddPagedLOD()
{
    // The level keeps this node so that its patches are made, and owned, here.
    m_PagedLODs.push_back(std::unique_ptr<KxModelPagedLOD>(new KxModelPagedLOD(this)));
    return m_PagedLODs.back().get();
}

KxModelPagedLOD* KxModelNode::GetPagedLOD(int index) const
{
    return index >= 0 && index < GetPagedLODCount() ? m_PagedLODs[index].get() : nullptr;
}

std::vector<KxModelPagedLOD*> KxModelNode::GetPagedLODs() const
{
    std::vector<KxModelPagedLOD*> lods;
    lods.reserve(m_PagedLODs.size());
    for (const auto& lod : m_PagedLODs)
        lods.push_back(lod.get());
    return lods;
}

KxModelPagedPatch* KxModelNode::NewPatch()
{
    // The patch constructor is private and the node is its friend, so a patch can be created only
    // through NewPatch.
    m_OwnedPatches.push_back(std::unique_ptr<KxModelPagedPatch>(new KxModelPagedPatch(this)));
    return m_OwnedPatches.back().get();
}

KxModelPagedPatch* KxModelNode::CreatePatch()
{
    KxModelPagedPatch* patch = NewPatch();
    m_DataPatches.push_back(patch);
    return patch;
}

std::vector<KxModelPagedPatch*>& KxModelNode::GetDataPatches(int index)
{
    if (index == -1)
        return m_DataPatches;
    if (KxModelPagedLOD* lod = GetPagedLOD(index))
        return lod->GetPatches();
    // An unknown index returns the member m_NoPatches, emptied on each call, so anything the
    // caller puts in it is dropped at the next such call.
    m_NoPatches.clear();
    return m_NoPatches;
}

int KxModelNode::GetDataPatcheCount(int index) const
{
    if (index == -1)
        return static_cast<int>(m_DataPatches.size());
    const KxModelPagedLOD* lod = GetPagedLOD(index);
    return lod ? lod->GetPagedPatchCount() : 0;
}

// Only plain patches are scanned; geodes of paged levels are not included.
std::vector<KxModelGeode*> KxModelNode::GetGeodes() const
{
    std::vector<KxModelGeode*> geodes;
    for (const KxModelPagedPatch* patch : m_DataPatches) {
        const std::vector<KxModelGeode*> own = patch->GetGeodes();
        geodes.insert(geodes.end(), own.begin(), own.end());
    }
    return geodes;
}

void KxModelNode::Clear(bool)
{
    // The lists of raw patch pointers are emptied before m_OwnedPatches destroys the patches they
    // point to.
    m_DataPatches.clear();
    m_NoPatches.clear();
    m_PagedLODs.clear();
    m_OwnedPatches.clear();
}

namespace {

template <class T, class Select>
void CollectEntities(const std::vector<std::unique_ptr<KxModelPagedPatch>>& patches, KxModelEntityMap<T>& map,
                     Select select)
{
    for (const auto& patch : patches) {
        for (const KxModelGeode* geode : patch->GetGeodes()) {
            for (const auto& entry : select(geode->GetEMapPack())) {
                // Null entries are skipped, and emplace keeps the first entity found for each
                // name, including one already in the caller's map.
                if (entry.second)
                    map.emplace(entry.first, entry.second);
            }
        }
    }
}

} // namespace

void KxModelNode::GetMapSkeleton(KxModelEntityMap<KxModelSkeleton>& map) const
{
    CollectEntities(m_OwnedPatches, map, [](const KxModelEMapPack& pack) -> const auto& { return pack.m_mapSkeleton; });
}

void KxModelNode::GetMapMaterial3D(KxModelEntityMap<KxModelMaterial>& map) const
{
    CollectEntities(m_OwnedPatches, map, [](const KxModelEMapPack& pack) -> const auto& { return pack.m_mapMaterial; });
}

void KxModelNode::GetMapTextureData(KxModelEntityMap<KxModelTexture>& map) const
{
    CollectEntities(m_OwnedPatches, map, [](const KxModelEMapPack& pack) -> const auto& { return pack.m_mapTexture; });
}

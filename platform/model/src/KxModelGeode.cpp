/*
 * A geode keeps its skeletons, materials and textures in its KxModelEMapPack; these methods list,
 * look up, create and remove them by name, and bound the skeletons with the geode's position.
 */
#include <model/KxModelGeode.h>

void KxModelGeode::MakeFrom(const KxModelEMapPack& pack)
{
    // Copying the pack copies its shared pointers, so the geode shares the pack's entities.
    m_EMapPack = pack;
}

std::vector<NerqUnicodeString> KxModelGeode::GetEntityNames(bool bSkeletonsOnly) const
{
    std::vector<NerqUnicodeString> names;
    // Names come in map order: skeletons first, then materials, then textures.
    for (const auto& entry : m_EMapPack.m_mapSkeleton)
        names.push_back(entry.first);
    if (!bSkeletonsOnly) {
        for (const auto& entry : m_EMapPack.m_mapMaterial)
            names.push_back(entry.first);
        for (const auto& entry : m_EMapPack.m_mapTexture)
            names.push_back(entry.first);
    }
    return names;
}

KxSharedPtr<KxModelSkeleton> KxModelGeode::GetSkeleton(const NerqUnicodeString& name) const
{
    const auto found = m_EMapPack.m_mapSkeleton.find(name);
    return found == m_EMapPack.m_mapSkeleton.end() ? KxSharedPtr<KxModelSkeleton>() : found->second;
}

bool KxModelGeode::IsSkeletonShared(const NerqUnicodeString& name) const
{
    const auto found = m_EMapPack.m_mapSkeleton.find(name);
    // A count above one means another holder, for example a geode copied by MakeFrom, keeps the
    // same skeleton.
    return found != m_EMapPack.m_mapSkeleton.end() && found->second.use_count() > 1;
}

KxSharedPtr<KxModelSkeleton> KxModelGeode::CreateSkeleton(const NerqUnicodeString& name)
{
    // A skeleton already of this name is replaced in the map.
    return m_EMapPack.AddSkeleton(new KxModelSkeleton(name));
}

KxSharedPtr<KxModelSkeleton> KxModelGeode::RemoveSkeleton(const NerqUnicodeString& name)
{
    const auto found = m_EMapPack.m_mapSkeleton.find(name);
    if (found == m_EMapPack.m_mapSkeleton.end())
        return KxSharedPtr<KxModelSkeleton>();
    // Moving the pointer out before erasing keeps the skeleton alive for the caller; an unknown
    // name gives an empty pointer.
    KxSharedPtr<KxModelSkeleton> removed = std::move(found->second);
    m_EMapPack.m_mapSkeleton.erase(found);
    return removed;
}

KxBoundingBox KxModelGeode::ComputeBoundingBox() const
{
    KxBoundingBox box;
    for (const auto& entry : m_EMapPack.m_mapSkeleton) {
        // Null entries are skipped, so a geode without skeletons gives an empty box.
        if (entry.second)
            box.Merge(entry.second->ComputeBoundingBox(m_matPosition));
    }
    return box;
}

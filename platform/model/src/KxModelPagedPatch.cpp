/*
 * A patch owns its geodes through unique_ptr and only links its children, which its node owns.
 * Bounds are cached behind flags: the Compute methods recompute from the geodes and store, while
 * the getters fall back to the geometry when nothing is stored. MakeFrom deep-copies the geodes,
 * so the copy does not depend on the source's node.
 */
#include <model/KxModelPagedPatch.h>

// Destroys the owned geodes; the linked children are left alone.
KxModelPagedPatch::~KxModelPagedPatch() = default;

void KxModelPagedPatch::AddGeode(KxModelGeode* pGeode)
{
    // The geode is deleted when this patch is destroyed or replaced by MakeFrom.
    if (pGeode)
        m_Geodes.emplace_back(pGeode);
}

std::vector<KxModelGeode*> KxModelPagedPatch::GetGeodes() const
{
    std::vector<KxModelGeode*> geodes;
    geodes.reserve(m_Geodes.size());
    for (const auto& geode : m_Geodes)
        geodes.push_back(geode.get());
    return geodes;
}

bool KxModelPagedPatch::AddChild(KxModelPagedPatch* pChild)
{
    // A child of another node would dangle once that node is gone.
    if (!pChild || pChild == this || pChild->m_pNode != m_pNode)
        return false;
    // Only self-links are refused; a child linked twice appears twice in the list.
    m_Children.push_back(pChild);
    return true;
}

std::vector<KxSharedPtr<KxModelSkeleton>> KxModelPagedPatch::GetSkeletons() const
{
    std::vector<KxSharedPtr<KxModelSkeleton>> skeletons;
    for (const auto& geode : m_Geodes) {
        // A skeleton shared by two geodes appears once for each of them.
        for (const auto& entry : geode->GetEMapPack().m_mapSkeleton) {
            if (entry.second)
                skeletons.push_back(entry.second);
        }
    }
    return skeletons;
}

KxBoundingBox KxModelPagedPatch::ComputeBoudingBox()
{
    KxBoundingBox box;
    for (const auto& geode : m_Geodes)
        box.Merge(geode->ComputeBoundingBox());
    // Once stored, GetBoundingBox returns this box even after more geodes are added, until it is
    // computed or set again.
    SetBoundingBox(box);
    return box;
}

KxBoundingSphere KxModelPagedPatch::ComputeBoundingSphere()
{
    // Computing the sphere also recomputes and stores the box.
    const KxBoundingSphere sphere(ComputeBoudingBox());
    SetBoudingSphere(sphere);
    return sphere;
}

KxBoundingBox KxModelPagedPatch::GetBoundingBox() const
{
    if (m_bHasBox)
        return m_BoundingBox;
    KxBoundingBox box;
    // The fallback box is computed but not stored.
    for (const auto& geode : m_Geodes)
        box.Merge(geode->ComputeBoundingBox());
    return box;
}

void KxModelPagedPatch::SetBoundingBox(const KxBoundingBox& box)
{
    m_BoundingBox = box;
    m_bHasBox = true;
}

KxBoundingSphere KxModelPagedPatch::GetBoudingSphere() const
{
    // A stored sphere is returned even after the stored box changes later.
    return m_bHasSphere ? m_BoundingSphere : KxBoundingSphere(GetBoundingBox());
}

void KxModelPagedPatch::SetBoudingSphere(const KxBoundingSphere& sphere)
{
    m_BoundingSphere = sphere;
    m_bHasSphere = true;
}

void KxModelPagedPatch::MakeFrom(const KxModelPagedLOD*, const KxModelPagedPatch* pSource)
{
    if (!pSource || pSource == this)
        return;
    // The copies are built before m_Geodes is replaced, so the patch's own geodes are destroyed
    // only after the copying.
    std::vector<std::unique_ptr<KxModelGeode>> geodes;
    geodes.reserve(pSource->m_Geodes.size());
    for (const auto& geode : pSource->m_Geodes)
        geodes.push_back(std::make_unique<KxModelGeode>(*geode));
    m_Geodes = std::move(geodes);
    m_fLODDistance = pSource->m_fLODDistance;
    // The flags are copied too, so a source without a stored box leaves the copy computing its box
    // from the copied geodes.
    m_bHasBox = pSource->m_bHasBox;
    m_BoundingBox = pSource->m_BoundingBox;
    m_bHasSphere = pSource->m_bHasSphere;
    m_BoundingSphere = pSource->m_BoundingSphere;
}

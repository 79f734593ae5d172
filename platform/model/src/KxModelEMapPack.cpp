/*
 * Files skeletons, materials and textures into the pack's three name-keyed maps, each entry
 * sharing its entity through KxSharedPtr.
 */
#include <model/KxModelEMapPack.h>

namespace {

template <class T>
KxSharedPtr<T> Enter(KxModelEntityMap<T>& map, T* p)
{
    // The pack takes ownership of p; a null p enters nothing and returns an empty pointer.
    KxSharedPtr<T> shared(p);
    if (shared)
        map[shared->GetName()] = shared;
    return shared;
}

} // namespace

KxSharedPtr<KxModelSkeleton> KxModelEMapPack::AddSkeleton(KxModelSkeleton* pSkeleton)
{
    return Enter(m_mapSkeleton, pSkeleton);
}

KxSharedPtr<KxModelMaterial> KxModelEMapPack::AddMaterial(KxModelMaterial* pMaterial)
{
    return Enter(m_mapMaterial, pMaterial);
}

void KxModelEMapPack::AddTexture(const KxSharedPtr<KxModelTexture>& pTexture)
{
    // A null texture is ignored; otherwise it is keyed by its own name, like Enter.
    if (pTexture)
        m_mapTexture[pTexture->GetName()] = pTexture;
}

void KxModelEMapPack::Clear()
{
    m_mapSkeleton.clear();
    m_mapMaterial.clear();
    m_mapTexture.clear();
}

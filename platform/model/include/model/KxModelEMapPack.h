// Named entity maps of a geode: skeletons, materials and textures, each an
// ordered map from name to KxSharedPtr. A pack is also the staging area from
// which KxModelGeode::MakeFrom takes its entities.
#pragma once

#include <model/KxModelMaterial.h>
#include <model/KxModelSkeleton.h>
#include <model/KxModelTexture.h>
#include <model/KxSharedPtr.h>

#include <base/NerqUnicodeString.h>

#include <map>

template <class T>
using KxModelEntityMap = std::map<NerqUnicodeString, KxSharedPtr<T>>;

class KxModelEMapPack {
public:
    // Take ownership of the raw pointer (null is ignored) and enter it under
    // its name, replacing an entry of the same name.
    KxSharedPtr<KxModelSkeleton> AddSkeleton(KxModelSkeleton* pSkeleton);
    KxSharedPtr<KxModelMaterial> AddMaterial(KxModelMaterial* pMaterial);
    // Shares the texture; an empty pointer is ignored.
    void AddTexture(const KxSharedPtr<KxModelTexture>& pTexture);
    void Clear();

    KxModelEntityMap<KxModelSkeleton> m_mapSkeleton;
    KxModelEntityMap<KxModelMaterial> m_mapMaterial;
    KxModelEntityMap<KxModelTexture> m_mapTexture;
};

// Texture of the model tree: a name and the decoded pixels it owns.
#pragma once

#include <model/KxModelEntity.h>
#include <model/KxTextureData.h>

#include <memory>

class KxModelTexture : public KxModelEntity {
public:
    // Takes ownership of pData (may be null).
    explicit KxModelTexture(NerqUnicodeString name = NerqUnicodeString(), KxTextureData* pData = nullptr)
        : KxModelEntity(std::move(name)), m_pTextureData(pData) {}

    KxModelEntityType GetType() const override { return ET_TEXTURE; }

    KxTextureData* GetTextureData() const { return m_pTextureData.get(); }
    // Takes ownership of pData (may be null).
    void SetTextureData(KxTextureData* pData) { m_pTextureData.reset(pData); }

    // Recomputes the number of mipmap levels the image size allows (1 for a
    // 1×1 image, 0 without pixels).
    void UpdateTextureTier();
    int GetTextureTier() const { return m_nTextureTier; }

private:
    std::unique_ptr<KxTextureData> m_pTextureData;
    int m_nTextureTier = 0;
};

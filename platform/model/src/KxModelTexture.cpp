/*
 * Derives a texture's mip tier from the larger side of its pixel data.
 */
#include <model/KxModelTexture.h>

#include <algorithm>

void KxModelTexture::UpdateTextureTier()
{
    m_nTextureTier = 0;
    if (!m_pTextureData)
        return;
    // 256 by 64 counts 256, 128, ..., 1 before reaching 0: tier 9.
    for (unsigned int size = std::max(m_pTextureData->m_nWidth, m_pTextureData->m_nHeight); size; size >>= 1)
        ++m_nTextureTier;
}

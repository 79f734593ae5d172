/*
 * Pixel-format facts and a size check for raw texture pixels.
 */
#include <model/KxTextureData.h>

unsigned int KxTextureData::BytesPerPixel(KxPixelFormat format)
{
    switch (format) {
    case PF_RGB8:
    case PF_BGR8:
        return 3;
    case PF_RGBA8:
        return 4;
    default:
        // Unlisted formats give 0, which IsValid treats as not valid.
        return 0;
    }
}

bool KxTextureData::HasAlpha(KxPixelFormat format)
{
    return (format >= 12 && format <= 21) || (format >= 25 && format <= 28);
}

bool KxTextureData::IsValid() const
{
    // Widening to 64 bits before multiplying keeps width * height * bytes from wrapping; 2 x 1
    // RGBA8 must hold exactly 8 bytes.
    const std::uint64_t bytes = BytesPerPixel(m_enFormat);
    return bytes != 0 && m_nWidth != 0 && m_nHeight != 0
        && m_Pixels.size() == std::uint64_t(m_nWidth) * m_nHeight * bytes;
}

// Textures that keep their PNG or JPEG file: the file's header read without
// decoding, and the decode for those who draw the pixels.
#include <fileparser/KxImageOperator.h>

#include "ImageFileHeaders.h"

#include <algorithm>

namespace {

// Keeps the recorded format: an opaque RGBA image decodes as RGB and the reverse.
void ConvertChannels(KxTextureData& data, KxPixelFormat format)
{
    // Copies the channels both formats share and fills any extra channel with 255. RGB to RGBA
    // therefore gains an opaque alpha, and RGBA to RGB drops its alpha.
    const unsigned from = KxTextureData::BytesPerPixel(data.m_enFormat);
    const unsigned to = KxTextureData::BytesPerPixel(format);
    const size_t pixels = size_t(data.m_nWidth) * data.m_nHeight;
    std::vector<unsigned char> converted(pixels * to, 255);
    for (size_t p = 0; p < pixels; ++p)
        for (unsigned c = 0; c < std::min(from, to); ++c)
            converted[p * to + c] = data.m_Pixels[p * from + c];
    data.m_Pixels.swap(converted);
    data.m_enFormat = format;
}

} // namespace

bool KxImageOperator::SizeWithinCap(std::int64_t width, std::int64_t height)
{
    // The comparison is done in 64 bits, so the product of two 32-bit sides cannot overflow.
    return width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kMaxImagePixels;
}

bool KxImageOperator::MakeEncodedTexture(std::vector<unsigned char>&& bytes, KxTextureData& data, std::string* refusal)
{
    const KxImageFileKind kind = KxImageFileKindOfSignature(bytes.data(), bytes.size());
    KxImageFileHeader header;
    // A header that cannot be read, or a file that cannot be kept as it is, is rejected without a
    // reason. Only the cap check below writes one.
    if (!KxReadImageFileHeader(kind, bytes.data(), bytes.size(), header) || !header.passesUnchanged)
        return false;
    if (!SizeWithinCap(header.width, header.height)) {
        if (refusal)
            *refusal = KxImageFileHeaderRefusal(header, bytes.size());
        return false;
    }
    // The texture is reset first, so no pixels or earlier fields survive beside the encoded file.
    data = KxTextureData();
    data.m_nWidth = header.width;
    data.m_nHeight = header.height;
    data.m_enFormat = header.alpha ? PF_RGBA8 : PF_RGB8;
    data.m_enEncoding = kind == KxImageFileKind::Png ? IE_PNG : IE_JPEG;
    // The file's bytes are taken over by the texture, leaving the caller's vector moved-from.
    data.m_Encoded = std::move(bytes);
    return true;
}

bool KxImageOperator::DecodeTexture(const KxTextureData& texture, KxTextureData& pixels)
{
    // A texture that is already raw pixels is copied as it is; its validity is the result.
    if (!texture.IsEncoded()) {
        pixels = texture;
        return texture.IsValid();
    }
    if (!DecodeImageFile(texture.m_Encoded.data(), texture.m_Encoded.size(), pixels))
        return false;
    // A decode whose size differs from the header's recorded size is refused, and the output is
    // reset so no mismatched pixels remain.
    if (pixels.m_nWidth != texture.m_nWidth || pixels.m_nHeight != texture.m_nHeight) {
        pixels = KxTextureData();
        return false;
    }
    // Channels are converted only when the recorded format has a known pixel size, which
    // BytesPerPixel reports as nonzero.
    if (pixels.m_enFormat != texture.m_enFormat && KxTextureData::BytesPerPixel(texture.m_enFormat) != 0)
        ConvertChannels(pixels, texture.m_enFormat);
    return true;
}

// Textures that keep their PNG or JPEG file: the file's header read without
// decoding, and the decode for those who draw the pixels.
#include <fileparser/KxImageOperator.h>

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t BigEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

unsigned BigEndian16(const unsigned char* p)
{
    return unsigned(p[0]) << 8 | p[1];
}

// Width, height and whether the pixels carry alpha (an alpha channel or a
// transparency chunk before the first image data).
bool ReadPngHeader(const std::vector<unsigned char>& b, KxTextureData& data)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 33 || std::memcmp(b.data(), kSignature, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return false;
    const std::uint32_t width = BigEndian32(b.data() + 16), height = BigEndian32(b.data() + 20);
    const unsigned colourType = b[25];
    bool alpha = colourType == 4 || colourType == 6;
    for (size_t at = 8; at + 8 <= b.size();) {
        const std::uint64_t length = BigEndian32(b.data() + at);
        const unsigned char* type = b.data() + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0)
            break;
        if (std::memcmp(type, "tRNS", 4) == 0)
            alpha = true;
        at += 12 + length;
    }
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return false;
    data.m_nWidth = width;
    data.m_nHeight = height;
    data.m_enFormat = alpha ? PF_RGBA8 : PF_RGB8;
    data.m_enEncoding = IE_PNG;
    return true;
}

// The frame header of a baseline, extended or progressive Huffman-coded JPEG
// with one (grey) or three (colour) components.
bool ReadJpegHeader(const std::vector<unsigned char>& b, KxTextureData& data)
{
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return false;
    for (size_t at = 2; at + 4 <= b.size();) {
        if (b[at] != 0xFF)
            return false;
        const unsigned marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const unsigned length = BigEndian16(b.data() + at + 2);
        if (length < 2 || marker == 0xD9 || marker == 0xDA)
            return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (marker > 0xC2 || length < 8 || at + 10 > b.size())
                return false;
            const unsigned height = BigEndian16(b.data() + at + 5), width = BigEndian16(b.data() + at + 7);
            const unsigned components = b[at + 9];
            if (width == 0 || height == 0 || (components != 1 && components != 3))
                return false;
            data.m_nWidth = width;
            data.m_nHeight = height;
            data.m_enFormat = PF_RGB8;
            data.m_enEncoding = IE_JPEG;
            return true;
        }
        at += 2 + length;
    }
    return false;
}

// Keeps the recorded format: an opaque RGBA image decodes as RGB and the reverse.
void ConvertChannels(KxTextureData& data, KxPixelFormat format)
{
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
    return width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kMaxImagePixels;
}

bool KxImageOperator::MakeEncodedTexture(std::vector<unsigned char>&& bytes, KxTextureData& data, std::string* refusal)
{
    KxTextureData header;
    if (!ReadPngHeader(bytes, header) && !ReadJpegHeader(bytes, header))
        return false;
    if (!SizeWithinCap(header.m_nWidth, header.m_nHeight)) {
        if (refusal)
            *refusal = "an image of " + std::to_string(header.m_nWidth) + " x " + std::to_string(header.m_nHeight) +
                       " pixels is past the cap of " + std::to_string(kMaxImageSide) + " a side";
        return false;
    }
    header.m_Encoded = std::move(bytes);
    data = std::move(header);
    return true;
}

bool KxImageOperator::DecodeTexture(const KxTextureData& texture, KxTextureData& pixels)
{
    if (!texture.IsEncoded()) {
        pixels = texture;
        return texture.IsValid();
    }
    if (!DecodeImageFile(texture.m_Encoded.data(), texture.m_Encoded.size(), pixels))
        return false;
    if (pixels.m_nWidth != texture.m_nWidth || pixels.m_nHeight != texture.m_nHeight) {
        pixels = KxTextureData();
        return false;
    }
    if (pixels.m_enFormat != texture.m_enFormat && KxTextureData::BytesPerPixel(texture.m_enFormat) != 0)
        ConvertChannels(pixels, texture.m_enFormat);
    return true;
}

#include <fileparser/KxImageOperator.h>

#include <QBuffer>
#include <QImage>

#include <cstring>

bool KxImageOperator::Decode(int nComponents, int nWidth, int nHeight, std::vector<unsigned char>& output,
                             const unsigned char* pInput, std::uint64_t nInputSize, int, int)
{
    output.clear();
    if ((nComponents != 3 && nComponents != 4) || nWidth <= 0 || nHeight <= 0 || !pInput)
        return false;
    const std::uint64_t pixels = std::uint64_t(nWidth) * std::uint64_t(nHeight);
    if (nInputSize / std::uint64_t(nComponents) < pixels)
        return false;
    output.resize(pixels * 4);
    for (std::uint64_t p = 0; p < pixels; ++p) {
        const unsigned char* in = pInput + p * nComponents;
        unsigned char* out = output.data() + p * 4;
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = nComponents == 4 ? in[3] : 255;
    }
    return true;
}

void KxImageOperator::ImageSwapRB(unsigned char* pPixels, std::uint64_t nPixelCount, int nBytesPerPixel)
{
    if (!pPixels || nBytesPerPixel < 3)
        return;
    for (std::uint64_t p = 0; p < nPixelCount; ++p)
        std::swap(pPixels[p * nBytesPerPixel], pPixels[p * nBytesPerPixel + 2]);
}

void KxImageOperator::ImageSwapRB(KxImageData& image)
{
    const int bytes = image.nBitsPerPixel / 8;
    if (bytes < 3 || image.nWidth <= 0 || image.nHeight <= 0 || image.nWidthBytes < image.nWidth * bytes)
        return;
    for (int row = 0; row < image.nHeight; ++row) {
        const size_t at = size_t(row) * image.nWidthBytes;
        if (at + size_t(image.nWidth) * bytes > image.Pixels.size())
            return;
        ImageSwapRB(image.Pixels.data() + at, image.nWidth, bytes);
    }
}

namespace {

// A QImage sharing nothing with the texture: rows copied into Qt's own layout.
QImage ToQImage(const KxTextureData& data)
{
    const unsigned bytes = KxTextureData::BytesPerPixel(data.m_enFormat);
    if (bytes == 0 || !data.IsValid() || data.m_nWidth == 0 || data.m_nHeight == 0)
        return QImage();
    const QImage::Format format = bytes == 4                    ? QImage::Format_RGBA8888
                                  : data.m_enFormat == PF_BGR8 ? QImage::Format_BGR888
                                                               : QImage::Format_RGB888;
    QImage image(int(data.m_nWidth), int(data.m_nHeight), format);
    if (image.isNull())
        return image;
    const size_t rowBytes = size_t(data.m_nWidth) * bytes;
    for (unsigned row = 0; row < data.m_nHeight; ++row)
        std::memcpy(image.scanLine(int(row)), data.m_Pixels.data() + row * rowBytes, rowBytes);
    return image;
}

std::vector<unsigned char> Encode(const QImage& image, const char* format, int quality)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return {};
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

} // namespace

std::vector<unsigned char> KxImageOperator::EncodePng(const KxTextureData& data)
{
    return Encode(ToQImage(data), "PNG", -1);
}

std::vector<unsigned char> KxImageOperator::EncodeJpeg(const KxTextureData& data, int quality)
{
    QImage image = ToQImage(data);
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB888);
    return Encode(image, "JPEG", quality);
}

bool KxImageOperator::DecodeImageFile(const unsigned char* pBytes, std::uint64_t nSize, KxTextureData& data)
{
    data = KxTextureData();
    if (!pBytes || nSize == 0 || nSize > std::uint64_t(INT32_MAX))
        return false;
    QImage image;
    if (!image.loadFromData(pBytes, int(nSize)) || image.isNull())
        return false;
    const bool alpha = image.hasAlphaChannel();
    image = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return false;
    const unsigned bytes = alpha ? 4 : 3;
    const size_t rowBytes = size_t(image.width()) * bytes;
    data.m_nWidth = unsigned(image.width());
    data.m_nHeight = unsigned(image.height());
    data.m_enFormat = alpha ? PF_RGBA8 : PF_RGB8;
    data.m_Pixels.resize(rowBytes * image.height());
    for (int row = 0; row < image.height(); ++row)
        std::memcpy(data.m_Pixels.data() + row * rowBytes, image.constScanLine(row), rowBytes);
    return true;
}

/*
 * Converts pixels between raw buffers, Qt images and encoded PNG or JPEG bytes. Decode widens
 * three- or four-channel pixels to four bytes each. ImageSwapRB exchanges the first and third byte
 * of each pixel. EncodePng drives libpng directly and collects its output in a vector through a
 * write callback. EncodeJpeg copies the texture into a QImage and uses Qt's writer.
 * DecodeImageFile reads any Qt-readable image into a tightly packed RGB8 or RGBA8 texture.
 */
#include <fileparser/KxImageOperator.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

// The output is cleared first, so every false return leaves it empty. Pixels are read tightly
// packed and written four bytes each, with alpha 255 when the input has three channels: a 2×2
// image of 3 components needs at least 12 input bytes and yields 16.
bool KxImageOperator::Decode(int nComponents, int nWidth, int nHeight, std::vector<unsigned char>& output,
                             const unsigned char* pInput, std::uint64_t nInputSize, int, int)
{
    output.clear();
    if ((nComponents != 3 && nComponents != 4) || nWidth <= 0 || nHeight <= 0 || !pInput)
        return false;
    const std::uint64_t pixels = std::uint64_t(nWidth) * std::uint64_t(nHeight);
    // The input size is divided rather than the pixel count multiplied, so a huge count cannot
    // wrap the product and pass the check.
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

// Only bytes 0 and 2 of each pixel change, so a fourth alpha byte stays where it is; pixels
// narrower than three bytes are left alone.
void KxImageOperator::ImageSwapRB(unsigned char* pPixels, std::uint64_t nPixelCount, int nBytesPerPixel)
{
    if (!pPixels || nBytesPerPixel < 3)
        return;
    for (std::uint64_t p = 0; p < nPixelCount; ++p)
        std::swap(pPixels[p * nBytesPerPixel], pPixels[p * nBytesPerPixel + 2]);
}

// Rows are swapped one at a time because a row may be padded past its pixels: width 3 at 24 bits
// uses 9 of, say, 12 row bytes, and the 3 padding bytes are skipped.
void KxImageOperator::ImageSwapRB(KxImageData& image)
{
    const int bytes = image.nBitsPerPixel / 8;
    if (bytes < 3 || image.nWidth <= 0 || image.nHeight <= 0 || image.nWidthBytes < image.nWidth * bytes)
        return;
    for (int row = 0; row < image.nHeight; ++row) {
        const size_t at = size_t(row) * image.nWidthBytes;
        // The loop stops at the first row that would run past the pixel buffer, leaving the rows
        // before it already swapped.
        if (at + size_t(image.nWidth) * bytes > image.Pixels.size())
            return;
        ImageSwapRB(image.Pixels.data() + at, image.nWidth, bytes);
    }
}

namespace {

// A QImage sharing nothing with the texture: rows copied into Qt's own layout.
QImage ToQImage(const KxTextureData& data)
{
    // A byte count of zero marks a format with no Qt counterpart here, and an empty QImage is
    // returned.
    const unsigned bytes = KxTextureData::BytesPerPixel(data.m_enFormat);
    if (bytes == 0 || !data.IsValid() || data.m_nWidth == 0 || data.m_nHeight == 0)
        return QImage();
    // Four-byte pixels are taken as RGBA; three-byte pixels are BGR or RGB according to the
    // texture's format.
    const QImage::Format format = bytes == 4                    ? QImage::Format_RGBA8888
                                  : data.m_enFormat == PF_BGR8 ? QImage::Format_BGR888
                                                               : QImage::Format_RGB888;
    QImage image(int(data.m_nWidth), int(data.m_nHeight), format);
    if (image.isNull())
        return image;
    const size_t rowBytes = size_t(data.m_nWidth) * bytes;
    // Rows are copied one by one because QImage pads each scanline to a multiple of four bytes: a
    // 3-pixel RGB row is 9 bytes in the texture but 12 in the QImage.
    for (unsigned row = 0; row < data.m_nHeight; ++row)
        std::memcpy(image.scanLine(int(row)), data.m_Pixels.data() + row * rowBytes, rowBytes);
    return image;
}

// An empty vector stands for failure, whether the image is null or Qt's writer refuses it; quality
// goes to Qt unchanged.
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

// libpng calls this for every block of output; the io pointer is the vector registered by
// png_set_write_fn in EncodePng.
void AppendPngBytes(png_structp png, png_bytep bytes, png_size_t size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + size);
}

// The bytes are already in memory when they are appended, so a flush has nothing to do.
void FlushNothing(png_structp) {}

} // namespace

std::vector<unsigned char> KxImageOperator::EncodePng(const KxTextureData& data, int compressionLevel)
{
    const unsigned bytes = KxTextureData::BytesPerPixel(data.m_enFormat);
    // Sizes beyond libpng's user limits would make png_set_IHDR raise an error, so they are
    // refused before any libpng object exists.
    if (bytes == 0 || !data.IsValid() || data.m_nWidth > PNG_USER_WIDTH_MAX || data.m_nHeight > PNG_USER_HEIGHT_MAX)
        return {};
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    // libpng reports errors by a jump back here; only objects made before it
    // live across the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // Reserving half the raw pixel size cuts down on reallocations while the compressed stream is
    // appended.
    out.reserve(data.m_Pixels.size() / 2);
    png_set_write_fn(png, &out, AppendPngBytes, FlushNothing);
    png_set_IHDR(png, info, data.m_nWidth, data.m_nHeight, 8, bytes == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The level is clamped to zlib's range 0 to 9: 12 becomes 9 and -1 becomes 0.
    const int level = std::max(0, std::min(9, compressionLevel));
    png_set_compression_level(png, level);
    // Trying every filter on every row costs more than a fast deflate saves:
    // the fast levels predict each row from the one above only.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, level <= 3 ? PNG_FILTER_UP : PNG_ALL_FILTERS);
    png_write_info(png, info);
    // Set after the header is written, so libpng swaps each BGR row into the RGB order the file
    // stores.
    if (data.m_enFormat == PF_BGR8)
        png_set_bgr(png);
    const size_t rowBytes = size_t(data.m_nWidth) * bytes;
    // Rows are taken as tightly packed, width × bytes each, with no padding between them.
    for (unsigned row = 0; row < data.m_nHeight; ++row)
        png_write_row(png, const_cast<png_bytep>(data.m_Pixels.data() + row * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// JPEG stores no alpha, so an image with an alpha channel is flattened to RGB888 first; a texture
// ToQImage cannot copy gives an empty result.
std::vector<unsigned char> KxImageOperator::EncodeJpeg(const KxTextureData& data, int quality)
{
    QImage image = ToQImage(data);
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB888);
    return Encode(image, "JPEG", quality);
}

bool KxImageOperator::DecodeImageFile(const unsigned char* pBytes, std::uint64_t nSize, KxTextureData& data)
{
    // The texture is reset first, so every false return leaves it empty.
    data = KxTextureData();
    // QByteArray takes an int length, so anything above INT32_MAX cannot be wrapped.
    if (!pBytes || nSize == 0 || nSize > std::uint64_t(INT32_MAX))
        return false;
    // fromRawData does not copy; the caller's bytes back the buffer for as long as the reader
    // runs.
    QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(pBytes), int(nSize));
    QBuffer buffer(&raw);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // size() reads only the header, so the dimensions are checked before any pixel memory is
    // allocated for the decode.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || !SizeWithinCap(size.width(), size.height()))
        return false;
    QImage image = reader.read();
    // The decoded image must have exactly the size the header reported.
    if (image.isNull() || image.size() != size)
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
    // Each row is copied without QImage's scanline padding, so the texture's rows are exactly
    // width × 3 or width × 4 bytes.
    for (int row = 0; row < image.height(); ++row)
        std::memcpy(data.m_Pixels.data() + row * rowBytes, image.constScanLine(row), rowBytes);
    return true;
}

/*
 * Maps paths to FT_ types by their extension, and loads and saves images through KxImageOperator's
 * decoders and encoders using UTF-8 paths.
 */
#include <fileparser/KxFileParseToolkit.h>

#include <fileparser/KxExchangeParams.h>


#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string LowerExtension(const NerqUnicodeString& path)
{
    const std::string text = path.ToStd();
    // Only a dot after the last separator counts. "dir.v2/file" yields an empty string, and
    // "a/B.PNG" yields ".png" with its dot.
    const size_t slash = text.find_last_of("/\\");
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = text.substr(dot);
    // Lower-casing covers ASCII letters only; any other bytes stay as they are.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

} // namespace

int KxFileParseToolkit::GetFileTypeByExtName(const NerqUnicodeString& path)
{
    const std::string ext = LowerExtension(path);
    // Both .osgb and .osg map to FT_OSGB.
    if (ext == ".osgb" || ext == ".osg")
        return FT_OSGB;
    if (ext == ".s3m")
        return FT_S3M;
    if (ext == ".s3mb")
        return FT_S3MB;
    if (ext == ".obj")
        return FT_OBJ;
    if (ext == ".png")
        return FT_PNG;
    if (ext == ".jpg" || ext == ".jpeg")
        return FT_JPEG;
    return FT_UNKNOWN;
}

bool KxFileParseToolkit::GetTextureData(const NerqUnicodeString& path, KxTextureData& data, bool)
{
    // u8path reads the string as UTF-8, so non-ASCII paths open correctly. The third parameter is
    // ignored.
    std::ifstream file(std::filesystem::u8path(path.ToStd()), std::ios::binary);
    if (!file) {
        data = KxTextureData();
        return false;
    }
    // The whole file is read into memory; DecodeImageFile chooses how to decode it.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return KxImageOperator::DecodeImageFile(bytes.data(), bytes.size(), data);
}

bool KxFileParseToolkit::SaveImageData(const KxExportParams& params, const KxImageData& image, bool bOverwrite,
                                       const NerqRect2D&)
{
    const int bytes = image.nBitsPerPixel / 8;
    // The last row needs only nWidth * bytes, not a full stride. For example, width 10, 3 bytes
    // per pixel, stride 32 and height 4 need 32 * 3 + 30 = 126 bytes.
    if ((bytes != 3 && bytes != 4) || image.nWidth <= 0 || image.nHeight <= 0 ||
        image.nWidthBytes < image.nWidth * bytes ||
        image.Pixels.size() < size_t(image.nWidthBytes) * size_t(image.nHeight - 1) + size_t(image.nWidth) * bytes)
        return false;
    const std::filesystem::path path = std::filesystem::u8path(params.GetFilePathName().ToStd());
    if (!bOverwrite && std::filesystem::exists(path))
        return false;
    // An explicit PNG or JPEG type wins; any other type falls back to the path's extension.
    int type = params.GetFileType();
    if (type != FT_PNG && type != FT_JPEG)
        type = GetFileTypeByExtName(params.GetFilePathName());
    if (type != FT_PNG && type != FT_JPEG)
        return false;

    KxTextureData data;
    data.m_nWidth = unsigned(image.nWidth);
    data.m_nHeight = unsigned(image.nHeight);
    data.m_enFormat = bytes == 4 ? PF_RGBA8 : PF_RGB8;
    data.m_Pixels.resize(size_t(image.nWidth) * bytes * image.nHeight);
    // Rows are copied one by one to drop the padding between nWidthBytes and the packed row width.
    for (int row = 0; row < image.nHeight; ++row)
        std::copy_n(image.Pixels.data() + size_t(row) * image.nWidthBytes, size_t(image.nWidth) * bytes,
                    data.m_Pixels.data() + size_t(row) * image.nWidth * bytes);
    // The image holds B,G,R(,A); texture data and the encoders take R,G,B(,A).
    KxImageOperator::ImageSwapRB(data.m_Pixels.data(), data.m_Pixels.size() / bytes, bytes);
    const std::vector<unsigned char> encoded =
        type == FT_PNG ? KxImageOperator::EncodePng(data) : KxImageOperator::EncodeJpeg(data);
    if (encoded.empty())
        return false;
    // An existing file is truncated; the result is the stream's state after the write.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(encoded.data()), std::streamsize(encoded.size()));
    return static_cast<bool>(file);
}

/*
 * Turns a scene-graph image into texture bytes, R,G,B or R,G,B,A, with the top row first.
 * OsgImageToTextureData takes each pixel from one of three places. DXT images are decoded whole by
 * DecodeDxt into a four-byte buffer. Byte images are read from their rows by ReadBytePixel, or
 * copied a row at a time when the layout already matches. Any other image is read through
 * getColor. HasAlpha decides whether the output keeps three or four bytes a pixel.
 */
#include "OsgImageConversion.h"

#include <fileparser/KxImageOperator.h>

#include <osg/Texture>

#include <cstring>

namespace {

bool IsDxt(GLenum format)
{
    return format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ||
           format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

bool HasAlpha(GLenum format)
{
    switch (format) {
    case GL_RGBA:
    case GL_BGRA:
    case GL_LUMINANCE_ALPHA:
    case GL_ALPHA:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
        return true;
    default:
        return false;
    }
}

// One source pixel of an uncompressed byte image as R,G,B,A.
void ReadBytePixel(GLenum format, const unsigned char* p, unsigned char out[4])
{
    switch (format) {
    case GL_RGB: out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = 255; break;
    case GL_BGR: out[0] = p[2]; out[1] = p[1]; out[2] = p[0]; out[3] = 255; break;
    case GL_RGBA: out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = p[3]; break;
    case GL_BGRA: out[0] = p[2]; out[1] = p[1]; out[2] = p[0]; out[3] = p[3]; break;
    case GL_LUMINANCE_ALPHA: out[0] = out[1] = out[2] = p[0]; out[3] = p[1]; break;
    // Alpha-only pixels become white, keeping their own alpha.
    case GL_ALPHA: out[0] = out[1] = out[2] = 255; out[3] = p[0]; break;
    default: out[0] = out[1] = out[2] = p[0]; out[3] = 255; break;  // luminance, red
    }
}

// Only these layouts of one byte per component are read as raw rows. For any other image,
// sourceBytes is 0, and the pixels come from DXT decoding or from getColor.
bool IsByteFormat(const osg::Image& image)
{
    if (image.getDataType() != GL_UNSIGNED_BYTE)
        return false;
    switch (image.getPixelFormat()) {
    case GL_RGB: case GL_BGR: case GL_RGBA: case GL_BGRA:
    case GL_LUMINANCE: case GL_LUMINANCE_ALPHA: case GL_ALPHA: case GL_RED:
        return true;
    default:
        return false;
    }
}

} // namespace

bool OsgImageToTextureData(const osg::Image& image, KxTextureData& data)
{
    // Reset first, so that every false return leaves empty data.
    data = KxTextureData();
    const int width = image.s(), height = image.t();
    // Past the caps a decoded file would be refused at, too.
    if (width <= 0 || height <= 0 || !image.data() || !KxImageOperator::SizeWithinCap(width, height))
        return false;
    const GLenum format = image.getPixelFormat();
    const bool alpha = HasAlpha(format);
    const unsigned bytes = alpha ? 4 : 3;
    // Scene-graph images start with the bottom row unless they say otherwise;
    // texture data start with the top row.
    const bool flip = image.getOrigin() == osg::Image::BOTTOM_LEFT;
    data.m_nWidth = unsigned(width);
    data.m_nHeight = unsigned(height);
    data.m_enFormat = alpha ? PF_RGBA8 : PF_RGB8;
    // For example, a 3 × 2 RGBA image needs 3 * 2 * 4 = 24 bytes.
    data.m_Pixels.resize(size_t(width) * height * bytes);

    std::vector<unsigned char> decoded;
    // DXT blocks are decoded before the rows are walked. A failure resets the data, so the caller
    // never sees a half-filled buffer.
    if (IsDxt(format) && !DecodeDxt(format, width, height, image.data(), image.getImageSizeInBytes(), decoded)) {
        data = KxTextureData();
        return false;
    }
    const unsigned sourceBytes = IsByteFormat(image) ? osg::Image::computeNumComponents(format) : 0;
    // RGB with three source bytes, or RGBA with four, already matches the output layout, so a row
    // goes over in one memcpy.
    const bool sameLayout = (format == GL_RGB || format == GL_RGBA) && sourceBytes == bytes;
    for (int row = 0; row < height; ++row) {
        // With flip set and a height of 4, source row 0 lands in output row 3, and row 3 lands in
        // row 0.
        unsigned char* out = data.m_Pixels.data() + size_t(flip ? height - 1 - row : row) * width * bytes;
        const unsigned char* in = sourceBytes ? image.data(0, row) : nullptr;
        if (sameLayout) {
            std::memcpy(out, in, size_t(width) * bytes);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            unsigned char rgba[4];
            if (!decoded.empty()) {
                std::memcpy(rgba, decoded.data() + (size_t(row) * width + x) * 4, 4);
            } else if (in) {
                ReadBytePixel(format, in + size_t(x) * sourceBytes, rgba);
            } else {
                // Components are clamped to 0–1 and rounded. For example, 0.5 gives 0.5 * 255 +
                // 0.5 = 128.
                const osg::Vec4 c = image.getColor(x, row);
                for (int k = 0; k < 4; ++k)
                    rgba[k] = static_cast<unsigned char>(std::min(1.0f, std::max(0.0f, c[k])) * 255.0f + 0.5f);
            }
            std::memcpy(out + size_t(x) * bytes, rgba, bytes);
        }
    }
    return true;
}

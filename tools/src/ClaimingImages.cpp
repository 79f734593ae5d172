/*
 * Builds image files whose headers claim sizes their pixels do not hold. SmallImageFile has the
 * OpenSceneGraph plugin for an extension write a grey RGB image; PngFileClaiming and
 * JpegFileClaiming overwrite the width and height in that output, and the PNG one recomputes its
 * header checksum. OneColourTgaFile lays out a run-length TGA by hand instead. An empty vector
 * means the file could not be built.
 */
#include <testdata/ClaimingImages.h>

#include <osg/Image>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include <zlib.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace testdata {

namespace {

// A grey image of 2 x 2 pixels as the library's plugin for `extension` writes it.
std::vector<unsigned char> SmallImageFile(const char* extension)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
    std::fill(image->data(), image->data() + image->getTotalSizeInBytes(), 128);
    osgDB::ReaderWriter* writer = osgDB::Registry::instance()->getReaderWriterForExtension(extension);
    std::ostringstream out;
    if (!writer || !writer->writeImage(*image, out).success())
        return {};
    const std::string bytes = out.str();
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

void PutBigEndian(std::vector<unsigned char>& bytes, size_t at, std::uint32_t value, int width)
{
    // Most significant byte first: 20000 (0x4E20) at width 4 becomes 00 00 4E 20.
    for (int k = 0; k < width; ++k)
        bytes[at + k] = static_cast<unsigned char>(value >> (8 * (width - 1 - k)));
}

} // namespace

std::vector<unsigned char> PngFileClaiming(std::uint32_t width, std::uint32_t height)
{
    std::vector<unsigned char> bytes = SmallImageFile("png");
    // The header chunk's data (width, height and five bytes more) follow its
    // type at 12; its checksum covers type and data.
    if (bytes.size() < 33)
        return {};
    PutBigEndian(bytes, 16, width, 4);
    PutBigEndian(bytes, 20, height, 4);
    // The 17 bytes from 12 are the chunk type (4) and its 13 data bytes, so the new checksum lands
    // at 29, right after them.
    PutBigEndian(bytes, 29, std::uint32_t(crc32(0, bytes.data() + 12, 17)), 4);
    return bytes;
}

std::vector<unsigned char> JpegFileClaiming(unsigned width, unsigned height)
{
    std::vector<unsigned char> bytes = SmallImageFile("jpg");
    // Starts past the two-byte start marker and hops segment to segment: a segment's length counts
    // itself but not its marker, hence 2 plus it. The walk stops at the first byte that is not
    // 0xFF.
    for (size_t at = 2; at + 9 < bytes.size() && bytes[at] == 0xFF;
         at += 2 + (size_t(bytes[at + 2]) << 8 | bytes[at + 3])) {
        // A baseline frame: marker (2), length (2), precision (1), then height and width of two
        // bytes each.
        if (bytes[at + 1] == 0xC0) {
            PutBigEndian(bytes, at + 5, height, 2);
            PutBigEndian(bytes, at + 7, width, 2);
            return bytes;
        }
    }
    return {};
}

std::vector<unsigned char> OneColourTgaFile(unsigned width, unsigned height)
{
    constexpr unsigned char kRunLengthTrueColour = 10, kTopRowFirst = 0x20, kLongestRun = 128;
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = kRunLengthTrueColour;
    bytes[12] = static_cast<unsigned char>(width);
    bytes[13] = static_cast<unsigned char>(width >> 8);
    bytes[14] = static_cast<unsigned char>(height);
    bytes[15] = static_cast<unsigned char>(height >> 8);
    bytes[16] = 24;
    bytes[17] = kTopRowFirst;
    // Runs do not cross rows.
    for (unsigned row = 0; row < height; ++row)
        for (unsigned done = 0; done < width; done += kLongestRun) {
            const unsigned run = std::min<unsigned>(kLongestRun, width - done);
            // A run packet sets the high bit, holds the run less one in the low seven bits, then
            // one three-byte pixel. A width of 300 gives runs of 128, 128 and 44, headed 0xFF,
            // 0xFF and 0xAB.
            bytes.insert(bytes.end(), {static_cast<unsigned char>(0x80 | (run - 1)), 40, 90, 160});
        }
    return bytes;
}

} // namespace testdata

/*
 * Deterministic generators for test data: a smooth terrain height function, seeded pattern
 * textures, single-colour textures, and helpers to create folders and join paths. The functions
 * share no state, so the same arguments always give the same output. Both image makers mark their
 * images STORE_INLINE so that writers embed the pixels.
 */
#include "SampleData.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace testdata {

// Sine-cosine hills with different periods in x and y, plus a slight slope along x. For example,
// at (0, 0) the sine is 0, so the height is 0.
double TerrainHeight(double x, double y)
{
    return 5.0 * std::sin(x / 23.0) * std::cos(y / 17.0) + 0.01 * x;
}

osg::ref_ptr<osg::Image> MakePatternImage(int size, int channels, int seed)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    // Only 4 selects RGBA. 3 gives RGB.
    const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
    image->allocateImage(size, size, 1, format, GL_UNSIGNED_BYTE);
    image->setInternalTextureFormat(format);
    for (int y = 0; y < size; ++y) {
        unsigned char* row = image->data(0, y);
        for (int x = 0; x < size; ++x) {
            unsigned char* p = row + x * channels;
            // The cast keeps the low 8 bits, so values wrap. For example, x = 16 with seed 0 gives
            // 256, which stores as 0.
            p[0] = static_cast<unsigned char>(x * 16 + seed * 37);
            p[1] = static_cast<unsigned char>(y * 16 + seed * 11);
            p[2] = static_cast<unsigned char>((x ^ y) * 8 + seed);
            // Alpha cycles through 64, 124, 184 and 244 along the diagonals.
            if (channels == 4)
                p[3] = static_cast<unsigned char>(64 + ((x + y + seed) % 4) * 60);
        }
    }
    // Asks OSG writers to embed the pixel data in the written file.
    image->setWriteHint(osg::Image::STORE_INLINE);
    return image;
}

osg::ref_ptr<osg::Image> MakePlainImage(int size, unsigned rgb)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(size, size, 1, GL_RGB, GL_UNSIGNED_BYTE);
    image->setInternalTextureFormat(GL_RGB);
    for (int y = 0; y < size; ++y) {
        unsigned char* row = image->data(0, y);
        for (int x = 0; x < size; ++x) {
            // rgb is packed as 0xRRGGBB, and each cast keeps one byte. For example, 0x336699 gives
            // 0x33, 0x66 and 0x99.
            row[3 * x] = static_cast<unsigned char>(rgb >> 16);
            row[3 * x + 1] = static_cast<unsigned char>(rgb >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(rgb);
        }
    }
    image->setWriteHint(osg::Image::STORE_INLINE);
    return image;
}

bool MakeFolder(const std::string& path)
{
    std::error_code ec;
    // Errors go into ec instead of throwing, and an existing folder is not an error. Success is
    // judged afterwards, so a path that exists as a plain file gives false.
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // An empty folder gives the bare name, with no leading slash. JoinPath("a/", "b") and
    // JoinPath("a", "b") both give "a/b".
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

} // namespace testdata

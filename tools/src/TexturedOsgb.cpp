/*
 * Writes a one-quad OSGB tile whose texture is embedded in the way the EmbeddedTexture kind
 * selects, and fills TexturedOsgb with the tile path, the texture size and, for JPEG or PNG, the
 * image file's bytes. The image is first built as a gradient or as DXT1 blocks. For JPEG and PNG
 * it is also written beside the tile, read back, and named by its relative file name. The quad is
 * then written with a hint that embeds either the raw pixels or a copy of that file. Finally the
 * temporary image file is deleted, so only the .osgb remains.
 */
#include <testdata/TexturedOsgb.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Texture2D>
#include <osgDB/Options>
#include <osgDB/WriteFile>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace testdata {

namespace {

// A gradient: red grows to the right, green downwards in file order (top row
// first), blue marks the top-left quarter.
osg::ref_ptr<osg::Image> MakeGradient(int width, int height, int packing)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    // The last argument sets the row alignment. With packing 4 and width 37, each 111-byte row is
    // rounded up to 112 bytes.
    image->allocateImage(width, height, 1, GL_RGB, GL_UNSIGNED_BYTE, packing);
    image->setInternalTextureFormat(GL_RGB);
    for (int row = 0; row < height; ++row) {
        // Scene-graph images keep the bottom row first.
        const int fromTop = height - 1 - row;
        // data(0, row) takes the packing into account, so p starts at the true beginning of each
        // row. The loop writes 3 × width bytes and never touches the pad bytes.
        unsigned char* p = image->data(0, row);
        for (int x = 0; x < width; ++x, p += 3) {
            // Red runs 0 to 255 across the width. With width 64, x = 63 gives 255. The max(1, …)
            // avoids a division by zero when the width is 1.
            p[0] = static_cast<unsigned char>(255 * x / std::max(1, width - 1));
            p[1] = static_cast<unsigned char>(255 * fromTop / std::max(1, height - 1));
            // Blue is high only in the left half of the upper half, counted from the top.
            p[2] = x < width / 2 && fromTop < height / 2 ? 220 : 30;
        }
    }
    return image;
}

// DXT1 blocks of one colour per 4 × 4 block, red at the top left going to blue.
osg::ref_ptr<osg::Image> MakeDxt1(int width, int height)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(width, height, 1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_UNSIGNED_BYTE);
    image->setInternalTextureFormat(GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    unsigned char* block = image->data();
    // Each 4 × 4 block takes 8 bytes. 64 × 32 gives 16 × 8 = 128 blocks, or 1024 bytes.
    for (int b = 0; b < (width / 4) * (height / 4); ++b, block += 8) {
        // Alternates between two 16-bit colour values by block parity.
        const unsigned colour = b % 2 ? 0x001F : 0xF800;
        // Both endpoint colours are equal and stored low byte first, and all index bits are zero,
        // so every block decodes to one flat colour.
        block[0] = block[2] = static_cast<unsigned char>(colour & 0xFF);
        block[1] = block[3] = static_cast<unsigned char>(colour >> 8);
        block[4] = block[5] = block[6] = block[7] = 0;
    }
    return image;
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector.
std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

osg::ref_ptr<osg::Geode> MakeQuad(osg::Image* image)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> uvs = new osg::Vec2Array;
    // Corners in counter-clockwise order. The vertices form a 10 × 10 square in the z = 0 plane,
    // and the UVs span 0..1, so the texture covers the quad exactly once.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        vertices->push_back(osg::Vec3(c[0] * 10, c[1] * 10, 0));
        uvs->push_back(osg::Vec2(c[0], c[1]));
    }
    geometry->setVertexArray(vertices);
    geometry->setTexCoordArray(0, uvs, osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::DrawElementsUShort> indices = new osg::DrawElementsUShort(GL_TRIANGLES);
    // Two triangles, 0-1-2 and 0-2-3, that share the diagonal.
    for (unsigned short v : {0, 1, 2, 0, 2, 3})
        indices->push_back(v);
    geometry->addPrimitiveSet(indices);
    // Texture unit 0 matches texture coordinate array 0 set above.
    geometry->getOrCreateStateSet()->setTextureAttributeAndModes(0, new osg::Texture2D(image));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return geode;
}

} // namespace

bool WriteTexturedOsgb(const std::string& folder, const std::string& name, EmbeddedTexture kind,
                       TexturedOsgb& result, std::string& error)
{
    // Resets result so that a previous call leaves nothing behind. For example, imageFile stays
    // empty for the kinds that write no image file.
    result = TexturedOsgb();
    // PaddedRows uses 37 × 21, so 3-byte pixels do not fill rows to a multiple of 4. The other
    // kinds use 64 × 32.
    result.width = kind == EmbeddedTexture::PaddedRows ? 37 : 64;
    result.height = kind == EmbeddedTexture::PaddedRows ? 21 : 32;
    osg::ref_ptr<osg::Image> image = kind == EmbeddedTexture::Dxt1
                                         ? MakeDxt1(result.width, result.height)
                                         : MakeGradient(result.width, result.height,
                                                        kind == EmbeddedTexture::PaddedRows ? 4 : 1);
    // By default the raw pixel data is embedded in the tile.
    std::string hint = "WriteImageHint=IncludeData";
    std::string imagePath;
    if (kind == EmbeddedTexture::Jpeg || kind == EmbeddedTexture::Png) {
        // "Include file" mode copies the image file into the tile.
        const std::string imageName = name + (kind == EmbeddedTexture::Jpeg ? ".jpg" : ".png");
        imagePath = folder + "/" + imageName;
        if (!osgDB::writeImageFile(*image, imagePath)) {
            error = "cannot write " + imagePath;
            return false;
        }
        // Keeps the exact bytes of the file so that a caller can compare them with what the tile
        // embeds.
        result.imageFile = ReadFileBytes(imagePath);
        // Stores only the relative name. The writer finds the file through the folder added to the
        // database path list below.
        image->setFileName(imageName);
        hint = "WriteImageHint=IncludeFile";
    }
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options(hint);
    options->getDatabasePathList().push_back(folder);
    result.path = folder + "/" + name + ".osgb";
    const bool written = osgDB::writeNodeFile(*MakeQuad(image.get()), result.path, options.get());
    // Removes the temporary image whether or not the tile was written.
    if (!imagePath.empty())
        std::remove(imagePath.c_str());
    if (!written)
        error = "cannot write " + result.path;
    return written;
}

} // namespace testdata

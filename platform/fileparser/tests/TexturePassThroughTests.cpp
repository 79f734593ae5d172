// Embedded image files of .osgb tiles: a PNG or JPEG file stays the file it
// was, from the tile through the model tree into the container and back; every
// other texture is decoded to pixels.
#include "AddressLimit.h"
#include "TestSupport.h"

#include "../src/OsgImagePassThrough.h"

#include <fileparser/KxOsgSceneReader.h>
#include <testdata/TexturedOsgb.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/NodeVisitor>
#include <osg/Texture2D>
#include <osg/TextureCubeMap>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

#include <QImage>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>

namespace {

using testdata::EmbeddedTexture;

const KxTextureData* OnlyTexture(const KxModelNode& node)
{
    KxModelEntityMap<KxModelTexture> textures;
    node.GetMapTextureData(textures);
    EXPECT_EQ(textures.size(), 1u);
    return textures.empty() ? nullptr : textures.begin()->second->GetTextureData();
}

TEST(TexturePassThrough, EachEmbeddedKindTakesItsRoad)
{
    struct Case {
        EmbeddedTexture kind;
        KxImageEncoding kept;  // IE_NONE: decoded to pixels
    };
    const Case cases[] = {
        {EmbeddedTexture::Jpeg, IE_JPEG},
        {EmbeddedTexture::Png, IE_PNG},
        {EmbeddedTexture::Dxt1, IE_NONE},
        {EmbeddedTexture::Pixels, IE_NONE},
        {EmbeddedTexture::PaddedRows, IE_NONE},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        testdata::TexturedOsgb tile;
        std::string error;
        ASSERT_TRUE(testdata::WriteTexturedOsgb(folder.path, "tile" + std::to_string(int(c.kind)), c.kind, tile, error))
            << error;
        std::unique_ptr<KxModelNode> model = ReadModel(tile.path, 0, &error);
        ASSERT_TRUE(model) << error;
        const KxTextureData* data = OnlyTexture(*model);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->m_nWidth, unsigned(tile.width));
        EXPECT_EQ(data->m_nHeight, unsigned(tile.height));
        EXPECT_EQ(data->m_enEncoding, c.kept);
        if (c.kept != IE_NONE) {
            EXPECT_EQ(data->m_Encoded, tile.imageFile) << "the file is kept byte for byte";
            EXPECT_TRUE(data->m_Pixels.empty()) << "nothing is decoded";
        } else {
            EXPECT_TRUE(data->IsValid());
            EXPECT_TRUE(data->m_Encoded.empty());
        }

        // The container keeps what the tile held, and a second read gives the same.
        const std::string copy = folder.path + "/copy" + std::to_string(int(c.kind)) + ".s3mb";
        ASSERT_TRUE(WriteModel(*model, copy, &error)) << error;
        std::unique_ptr<KxModelNode> reread = ReadModel(copy, 0, &error);
        ASSERT_TRUE(reread) << error;
        const KxTextureData* stored = OnlyTexture(*reread);
        ASSERT_TRUE(stored);
        ASSERT_TRUE(stored->IsEncoded());
        if (c.kept != IE_NONE)
            EXPECT_EQ(stored->m_Encoded, tile.imageFile);
        EXPECT_EQ(DecodedPixels(*stored).m_Pixels, DecodedPixels(*data).m_Pixels);
    }
}

TEST(TexturePassThrough, HeadersGiveSizeAndFormatWithoutDecoding)
{
    QImage rgb(7, 5, QImage::Format_RGB888);
    rgb.fill(QColor(10, 200, 30));
    QImage rgba(6, 9, QImage::Format_RGBA8888);
    rgba.fill(QColor(10, 200, 30, 100));
    QImage grey(3, 4, QImage::Format_Grayscale8);
    grey.fill(90);
    const std::vector<unsigned char> jpeg = ImageFileBytes(rgb, "JPEG");
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        bool kept;
        unsigned width, height;
        KxPixelFormat format;
        KxImageEncoding encoding;
    };
    const Case cases[] = {
        {"opaque PNG", ImageFileBytes(rgb, "PNG"), true, 7, 5, PF_RGB8, IE_PNG},
        {"PNG with alpha", ImageFileBytes(rgba, "PNG"), true, 6, 9, PF_RGBA8, IE_PNG},
        {"JPEG", jpeg, true, 7, 5, PF_RGB8, IE_JPEG},
        {"grey JPEG", ImageFileBytes(grey, "JPEG"), true, 3, 4, PF_RGB8, IE_JPEG},
        {"JPEG cut before its frame header", std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + 20), false, 0, 0,
         PF_UNKNOWN, IE_NONE},
        {"BMP", ImageFileBytes(rgb, "BMP"), false, 0, 0, PF_UNKNOWN, IE_NONE},
        {"nothing", {}, false, 0, 0, PF_UNKNOWN, IE_NONE},
    };
    for (const Case& c : cases) {
        KxTextureData data;
        EXPECT_EQ(KxImageOperator::MakeEncodedTexture(std::vector<unsigned char>(c.bytes), data), c.kept) << c.what;
        EXPECT_EQ(data.m_nWidth, c.width) << c.what;
        EXPECT_EQ(data.m_nHeight, c.height) << c.what;
        EXPECT_EQ(data.m_enFormat, c.format) << c.what;
        EXPECT_EQ(data.m_enEncoding, c.encoding) << c.what;
        if (!c.kept)
            continue;
        const KxTextureData pixels = DecodedPixels(data);
        EXPECT_EQ(pixels.m_enFormat, c.format) << c.what;
        EXPECT_EQ(pixels.m_Pixels.size(), size_t(c.width) * c.height * KxTextureData::BytesPerPixel(c.format)) << c.what;
    }
}

// Writes a tile with an embedded JPEG file, then lets `change` alter the tile's
// bytes, given where the image file starts in them.
bool WriteAlteredJpegTile(const std::string& folder, const std::string& name, testdata::TexturedOsgb& tile,
                          const std::function<bool(std::vector<unsigned char>&, size_t)>& change)
{
    std::string error;
    if (!testdata::WriteTexturedOsgb(folder, name, EmbeddedTexture::Jpeg, tile, error))
        return false;
    std::ifstream in(tile.path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const auto at = std::search(bytes.begin(), bytes.end(), tile.imageFile.begin(), tile.imageFile.end());
    if (at == bytes.end() || !change(bytes, size_t(at - bytes.begin())))
        return false;
    std::ofstream out(tile.path, std::ios::binary);
    return bool(out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())));
}

// An embedded JPEG whose header claims more pixels than any image may have is
// neither kept nor handed to a decoder: the tile is read without its texture.
TEST(TexturePassThrough, EmbeddedImagePastTheSizeCapIsLeftOut)
{
    TempFolder folder;
    testdata::TexturedOsgb tile;
    ASSERT_TRUE(WriteAlteredJpegTile(folder.path, "huge", tile, [](std::vector<unsigned char>& bytes, size_t at) {
        return ClaimJpegSize(bytes, at, 60000, 60000);
    }));

    std::string error;
    std::unique_ptr<KxModelNode> model = ReadModel(tile.path, 0, &error);
    ASSERT_TRUE(model) << error;
    EXPECT_FALSE(AllGeodes(*model).empty()) << "the geometry stays";
    KxModelEntityMap<KxModelTexture> textures;
    model->GetMapTextureData(textures);
    EXPECT_TRUE(textures.empty());
}

} // namespace

namespace {

// The images the textures of a scene hold, and the number of vertices it draws.
class SceneContents : public osg::NodeVisitor {
public:
    SceneContents() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override
    {
        if (const osg::StateSet* state = node.getStateSet())
            for (unsigned unit = 0; unit < state->getTextureAttributeList().size(); ++unit)
                if (auto* texture = dynamic_cast<const osg::Texture*>(
                        state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE))) {
                    for (unsigned i = 0; i < texture->getNumImages(); ++i)
                        images.push_back(texture->getImage(i));
                    textureWidths.push_back(texture->getTextureWidth());
                }
        if (const osg::Geometry* geometry = node.asGeometry())
            vertices += geometry->getVertexArray() ? geometry->getVertexArray()->getNumElements() : 0;
        traverse(node);
    }
    std::vector<const osg::Image*> images;
    std::vector<int> textureWidths;
    unsigned vertices = 0;
};

} // namespace

// A reader that needs only geometry (the point clouds) gets the tile without
// its image files: neither kept nor decoded. The thread's next read keeps
// them again.
TEST(TexturePassThrough, GeometryOnlyReadLeavesImageFilesOut)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    for (EmbeddedTexture kind : {EmbeddedTexture::Jpeg, EmbeddedTexture::Png}) {
        SCOPED_TRACE(int(kind));
        testdata::TexturedOsgb tile;
        std::string error;
        ASSERT_TRUE(testdata::WriteTexturedOsgb(folder.path, "tile" + std::to_string(int(kind)), kind, tile, error))
            << error;
        const osg::ref_ptr<osg::Node> scene =
            KxReadOsgScene(tile.path, osgDB::Registry::instance()->getOptions(), error, false);
        ASSERT_TRUE(scene) << error;
        SceneContents contents;
        scene->accept(contents);
        EXPECT_EQ(contents.vertices, 4u);
        ASSERT_EQ(contents.images.size(), 1u);
        EXPECT_EQ(contents.images[0]->data(), nullptr);
        EXPECT_EQ(dynamic_cast<const KxEncodedOsgImage*>(contents.images[0]), nullptr);

        std::unique_ptr<KxModelNode> model = ReadModel(tile.path, 0, &error);
        ASSERT_TRUE(model) << error;
        const KxTextureData* data = OnlyTexture(*model);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->m_Encoded, tile.imageFile);
    }
}

namespace {

// Two quads whose textures share one image, written with the write options
// given ("WriteImageHint=IncludeFile" embeds the image as a JPEG file). The
// tile stores the image once; the second texture refers to it by its id.
std::string WriteSharedImageTile(const std::string& folder, const std::string& name, const std::string& writeOptions,
                                 std::vector<unsigned char>& imageFile)
{
    testdata::TexturedOsgb one;
    std::string error;
    if (!testdata::WriteTexturedOsgb(folder, name + "-source", EmbeddedTexture::Pixels, one, error))
        return {};
    const osg::ref_ptr<osg::Node> quad = osgDB::readRefNodeFile(one.path);
    SceneContents source;
    if (quad)
        quad->accept(source);
    if (source.images.size() != 1)
        return {};
    osg::ref_ptr<osg::Image> image = new osg::Image(*source.images[0], osg::CopyOp::DEEP_COPY_ALL);
    const std::string imagePath = folder + "/" + name + ".jpg";
    if (!osgDB::writeImageFile(*image, imagePath))
        return {};
    std::ifstream in(imagePath, std::ios::binary);
    imageFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    image->setFileName(name + ".jpg");
    image->setName("roof");

    osg::ref_ptr<osg::Group> scene = new osg::Group;
    for (int k = 0; k < 2; ++k) {
        osg::ref_ptr<osg::Node> copy = static_cast<osg::Node*>(quad->clone(osg::CopyOp::DEEP_COPY_ALL));
        osg::ref_ptr<osg::Geode> geode = copy->asGeode();
        if (!geode || geode->getNumDrawables() != 1)
            return {};
        osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
        // Written after the image: a record read too far or too short shows here.
        texture->setTextureSize(123 + k, 45);
        geode->getDrawable(0)->getOrCreateStateSet()->setTextureAttributeAndModes(0, texture);
        scene->addChild(geode);
    }
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options(writeOptions);
    options->getDatabasePathList().push_back(folder);
    const std::string path = folder + "/" + name + ".osgb";
    const bool written = osgDB::writeNodeFile(*scene, path, options.get());
    std::remove(imagePath.c_str());
    return written ? path : std::string();
}

} // namespace

// An image that two textures share is stored once and read once: both textures
// get the same image, whether it is kept, left out or decoded, and whether the
// tile is compressed or not.
TEST(TexturePassThrough, ImageSharedByTwoTexturesIsReadOnce)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    struct Case {
        const char* name;
        const char* writeOptions;
    };
    const Case cases[] = {
        {"embedded", "WriteImageHint=IncludeFile"},
        {"compressed", "WriteImageHint=IncludeFile Compressor=zlib"},
        {"pixels", "WriteImageHint=IncludeData Compressor=zlib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> imageFile;
        const std::string path = WriteSharedImageTile(folder.path, c.name, c.writeOptions, imageFile);
        ASSERT_FALSE(path.empty());
        const bool embedded = std::string(c.writeOptions).find("IncludeFile") != std::string::npos;
        for (bool withImages : {true, false}) {
            SCOPED_TRACE(withImages ? "with images" : "geometry only");
            std::string error;
            const osg::ref_ptr<osg::Node> scene =
                KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), error, withImages);
            ASSERT_TRUE(scene) << error;
            SceneContents contents;
            scene->accept(contents);
            EXPECT_EQ(contents.vertices, 8u);
            ASSERT_EQ(contents.images.size(), 2u);
            EXPECT_EQ(contents.images[0], contents.images[1]);
            EXPECT_EQ(contents.images[0]->getName(), "roof");
            EXPECT_EQ(contents.textureWidths, (std::vector<int>{123, 124}));
            const auto* kept = dynamic_cast<const KxEncodedOsgImage*>(contents.images[0]);
            if (!embedded) {
                EXPECT_EQ(contents.images[0]->s(), 64);
                EXPECT_NE(contents.images[0]->data(), nullptr) << "raw pixels are read as before";
            } else if (withImages) {
                ASSERT_NE(kept, nullptr);
                EXPECT_EQ(kept->Texture().m_Encoded, imageFile);
            } else {
                EXPECT_EQ(kept, nullptr);
                EXPECT_EQ(contents.images[0]->data(), nullptr);
            }
        }
    }
}

// An image file missing when the tile was written is stored as an embedded
// file of no bytes. Its texture gets no image, yet the image stays in the
// reader's table of objects: a cube map naming it by id later must find an
// image there, not an object of another class.
TEST(TexturePassThrough, MissingImageFileStaysAnImageForLaterTextures)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    osg::ref_ptr<osg::Image> missing = new osg::Image;
    missing->setFileName(folder.path + "/missing.jpg");
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->getOrCreateStateSet()->setTextureAttribute(0, new osg::Texture2D(missing));
    osg::ref_ptr<osg::TextureCubeMap> cube = new osg::TextureCubeMap;
    cube->setImage(osg::TextureCubeMap::POSITIVE_X, missing);
    geode->getOrCreateStateSet()->setTextureAttribute(1, cube);
    const std::string path = folder.path + "/missing.osgb";
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options("WriteImageHint=IncludeFile");
    ASSERT_TRUE(osgDB::writeNodeFile(*geode, path, options.get()));

    for (bool withImages : {true, false}) {
        SCOPED_TRACE(withImages ? "with images" : "geometry only");
        std::string error;
        const osg::ref_ptr<osg::Node> scene =
            KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), error, withImages);
        ASSERT_TRUE(scene) << error;
        SceneContents contents;
        scene->accept(contents);
        for (const osg::Image* image : contents.images)
            if (image)
                EXPECT_TRUE(dynamic_cast<const osg::Image*>(static_cast<const osg::Object*>(image)))
                    << "a " << static_cast<const osg::Object*>(image)->className() << " stands in for an image";
    }
}

// A size field of an embedded image file that claims more bytes than the tile
// holds ends the read with an error, on both roads that read image files
// themselves, without taking memory for what is not there.
TEST(TexturePassThrough, EmbeddedImageCutShortFailsTheRead)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    testdata::TexturedOsgb tile;
    ASSERT_TRUE(WriteAlteredJpegTile(folder.path, "cut", tile, [](std::vector<unsigned char>& bytes, size_t at) {
        // The file's size, four bytes before it, little-endian.
        if (at < 4)
            return false;
        std::fill(bytes.begin() + long(at) - 4, bytes.begin() + long(at), 0xF0);
        return true;
    }));

    const auto readFails = [&](bool withImages) {
        std::string readError;
        return !KxReadOsgScene(tile.path, osgDB::Registry::instance()->getOptions(), readError, withImages) &&
               readError == "cannot read " + tile.path + ": an embedded image file is cut short";
    };
    for (bool withImages : {true, false}) {
        SCOPED_TRACE(withImages ? "with images" : "geometry only");
        EXPECT_TRUE(readFails(withImages));
#ifndef VELMOR_SANITIZED_BUILD
        // The size field claims some 4 GB: a reader that took memory for it
        // could not, in a process that may grow by a few hundred megabytes.
        EXPECT_EQ(ExitStatusUnderAddressLimit(size_t(256) << 20, [&] { return readFails(withImages) ? 0 : 1; }), 0);
#endif
    }
}

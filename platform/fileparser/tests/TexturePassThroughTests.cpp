// Embedded image files of .osgb tiles: a PNG or JPEG file stays the file it
// was, from the tile through the model tree into the container and back; every
// other texture is decoded to pixels.
#include "TestSupport.h"

#include "../src/OsgImagePassThrough.h"

#include <fileparser/KxOsgSceneReader.h>
#include <testdata/TexturedOsgb.h>

#include <osg/Geometry>
#include <osg/NodeVisitor>
#include <osg/Texture>
#include <osgDB/Registry>

#include <QImage>

#include <algorithm>
#include <fstream>
#include <iterator>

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
        EXPECT_EQ(KxImageOperator::MakeEncodedTexture(c.bytes, data), c.kept) << c.what;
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

// An embedded JPEG whose header claims more pixels than any image may have is
// neither kept nor handed to a decoder: the tile is read without its texture.
TEST(TexturePassThrough, EmbeddedImagePastTheSizeCapIsLeftOut)
{
    TempFolder folder;
    testdata::TexturedOsgb tile;
    std::string error;
    ASSERT_TRUE(testdata::WriteTexturedOsgb(folder.path, "huge", EmbeddedTexture::Jpeg, tile, error)) << error;
    std::ifstream in(tile.path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const auto at = std::search(bytes.begin(), bytes.end(), tile.imageFile.begin(), tile.imageFile.end());
    ASSERT_NE(at, bytes.end());
    ASSERT_TRUE(ClaimJpegSize(bytes, size_t(at - bytes.begin()), 60000, 60000));
    std::ofstream(tile.path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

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
                        state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE)))
                    for (unsigned i = 0; i < texture->getNumImages(); ++i)
                        images.push_back(texture->getImage(i));
        if (const osg::Geometry* geometry = node.asGeometry())
            vertices += geometry->getVertexArray() ? geometry->getVertexArray()->getNumElements() : 0;
        traverse(node);
    }
    std::vector<const osg::Image*> images;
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

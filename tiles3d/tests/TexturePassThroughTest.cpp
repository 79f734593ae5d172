// Textures on their way from an .osgb tile into the glb: an embedded JPEG or
// PNG file goes in byte for byte and draws what the decoded road draws; DXT
// blocks, raw pixels and padded rows are encoded in memory.
#include <tiles3d/B3DMThread.h>

#include "TestFolder.h"
#include "TileBytes.h"

#include <fileparser/KxFileParser.h>
#include <testdata/TexturedOsgb.h>

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testdata::EmbeddedTexture;

struct TileTexture
{
    std::string mimeType;
    std::string bytes;
    std::vector<float> texCoords;
    std::string path;
};

std::string BufferViewBytes(const B3dmParts& parts, unsigned view)
{
    const auto& v = parts.gltf["bufferViews"][view];
    const unsigned offset = v.HasMember("byteOffset") ? v["byteOffset"].GetUint() : 0;
    return parts.bin.substr(offset, v["byteLength"].GetUint());
}

// Converts the tile and takes its only image and the texture coordinates of its
// only primitive from the b3dm.
TileTexture Convert(const TestFolder& folder, EmbeddedTexture kind, const std::string& name)
{
    TileTexture out;
    testdata::TexturedOsgb tile;
    std::string error;
    EXPECT_TRUE(testdata::WriteTexturedOsgb(folder.Path(), name, kind, tile, error)) << error;
    KxFileParseManager::Initialize();
    B3DMThread worker;
    out.path = folder.Path(name + ".b3dm");
    EXPECT_TRUE(worker.ConvertModelFileToB3DM(NerqUnicodeString(tile.path.c_str()), NerqUnicodeString(out.path.c_str())));
    B3dmParts parts;
    ReadB3dm(ReadBytes(out.path), parts);
    if (!parts.gltf.IsObject() || !parts.gltf.HasMember("images") || parts.gltf["images"].Size() != 1) {
        ADD_FAILURE() << "one image expected in " << out.path;
        return out;
    }
    const auto& image = parts.gltf["images"][0];
    out.mimeType = image["mimeType"].GetString();
    out.bytes = BufferViewBytes(parts, image["bufferView"].GetUint());
    const auto& accessor =
        parts.gltf["accessors"][parts.gltf["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"].GetUint()];
    const std::string uv = BufferViewBytes(parts, accessor["bufferView"].GetUint());
    out.texCoords.resize(accessor["count"].GetUint() * 2);
    std::memcpy(out.texCoords.data(), uv.data() + (accessor.HasMember("byteOffset") ? accessor["byteOffset"].GetUint() : 0),
                out.texCoords.size() * sizeof(float));
    std::string report;
    EXPECT_TRUE(ValidateWithKhronos(out.path, &report)) << report;
    return out;
}

QImage Decode(const std::string& bytes)
{
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
    return image.convertToFormat(QImage::Format_RGB888);
}

TEST(TexturePassThrough, EachEmbeddedKindReachesTheGlbByItsRoad)
{
    struct Case {
        EmbeddedTexture kind;
        const char* mimeType;
        bool sameFile;
        int width, height;
    };
    const Case cases[] = {
        {EmbeddedTexture::Jpeg, "image/jpeg", true, 64, 32},
        {EmbeddedTexture::Png, "image/png", true, 64, 32},
        {EmbeddedTexture::Dxt1, "image/jpeg", false, 64, 32},
        {EmbeddedTexture::Pixels, "image/jpeg", false, 64, 32},
        {EmbeddedTexture::PaddedRows, "image/jpeg", false, 37, 21},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        testdata::TexturedOsgb tile;
        std::string error;
        const TileTexture texture = Convert(folder, c.kind, "tile" + std::to_string(int(c.kind)));
        EXPECT_EQ(texture.mimeType, c.mimeType);
        const QImage image = Decode(texture.bytes);
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        if (c.sameFile) {
            ASSERT_TRUE(testdata::WriteTexturedOsgb(folder.Path(), "again", c.kind, tile, error)) << error;
            EXPECT_EQ(texture.bytes, std::string(tile.imageFile.begin(), tile.imageFile.end()));
        }
    }
}

// The same picture, once as an embedded JPEG file and once as raw pixels that
// the export encodes itself: both glbs draw the same texels at the same
// coordinates (within what the two JPEG encodings lose), so neither road flips
// or shifts the image.
TEST(TexturePassThrough, KeptFileDrawsWhatTheDecodedRoadDraws)
{
    TestFolder folder;
    const TileTexture kept = Convert(folder, EmbeddedTexture::Jpeg, "kept");
    const TileTexture decoded = Convert(folder, EmbeddedTexture::Pixels, "decoded");
    EXPECT_EQ(kept.texCoords, decoded.texCoords);
    const QImage a = Decode(kept.bytes), b = Decode(decoded.bytes);
    ASSERT_EQ(a.size(), b.size());
    double difference = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 3; ++x)
            difference += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
    EXPECT_LT(difference / (a.width() * a.height() * 3), 4.0);
}

} // namespace

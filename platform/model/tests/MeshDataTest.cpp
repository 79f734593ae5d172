/*
 * Tests the plain mesh data types. A vertex package's default dimensions are checked, along with
 * the counts derived from them. The rest covers triangle counts for every primitive kind, the
 * choice of index width, pixel formats and sizes of texture data, and the mip tier of a texture.
 */
#include <model/KxIndexPackage.h>
#include <model/KxModelTexture.h>
#include <model/KxVertexDataPackage.h>

#include <gtest/gtest.h>

namespace {

TEST(MeshData, NewVertexPackageDefaults)
{
    const KxVertexDataPackage pack;
    EXPECT_EQ(pack.m_nVertexOptions, 7u);
    EXPECT_EQ(pack.m_nVertexDimension, 3);
    EXPECT_EQ(pack.m_nNormalDimension, 3);
    for (int channel = 0; channel < KxVertexDataPackage::TEXTURE_CHANNELS; ++channel) {
        EXPECT_EQ(pack.m_TexCoordDimension[channel], 2);
        EXPECT_EQ(pack.GetTexCoordCount(channel), 0u);
    }
    EXPECT_EQ(pack.GetVertexCount(), 0u);
    // Channel 8 must also report 0 rather than fail.
    EXPECT_EQ(pack.GetTexCoordCount(8), 0u);
}

TEST(MeshData, CountsFollowDimensions)
{
    KxVertexDataPackage pack;
    pack.m_Vertices.assign(12, 0.0f);
    pack.m_TexCoordDimension[1] = 3;
    pack.m_TexCoords[1].assign(12, 0.0f);
    pack.m_SecondVertexColor = {5, 5, 3, 0};
    // 12 floats at dimension 3 make 4 vertices; 12 texture coordinates at dimension 3 also make 4.
    EXPECT_EQ(pack.GetVertexCount(), 4u);
    EXPECT_EQ(pack.GetTexCoordCount(1), 4u);
    EXPECT_EQ(pack.GetSecondVertexColorCount(), 4u);
    pack.m_nVertexDimension = 0;
    // A dimension of 0 must give 0 vertices.
    EXPECT_EQ(pack.GetVertexCount(), 0u);
}

TEST(MeshData, TriangleCountOfEveryPrimitiveKind)
{
    struct Case {
        KxPrimitiveType kind;
        unsigned int indices;
        unsigned int triangles;
    };
    // The expected counts drop leftover indices. A list of 10 gives 3 triangles and a strip of n
    // gives n-2, so 5 gives 3 and 2 gives 0. A fan of 6 gives 4, a quad list of 7 gives one full
    // quad or 2 triangles, a quad strip of 6 gives 2 quads or 4 triangles, and a polygon of 5
    // gives 3.
    const Case cases[] = {
        {PT_POINT_LIST, 9, 0},      {PT_LINE_LIST, 9, 0},       {PT_LINE_STRIP, 9, 0},
        {PT_TRIANGLE_LIST, 9, 3},   {PT_TRIANGLE_LIST, 10, 3},  {PT_TRIANGLE_STRIP, 5, 3},
        {PT_TRIANGLE_STRIP, 2, 0},  {PT_TRIANGLE_FAN, 6, 4},    {PT_QUAD_LIST, 8, 4},
        {PT_QUAD_LIST, 7, 2},       {PT_QUAD_STRIP, 6, 4},      {PT_QUAD_STRIP, 3, 0},
        {PT_POLYGON, 5, 3},         {PT_TRIANGLE_LIST, 0, 0},
    };
    for (const Case& c : cases) {
        KxIndexPackage pack;
        pack.m_enOperationType = c.kind;
        pack.m_Indexes.assign(c.indices, 0);
        EXPECT_EQ(pack.GetTriangelCount(), c.triangles) << "kind " << c.kind << ", " << c.indices << " indices";
        EXPECT_EQ(pack.GetVIndexCount(), c.indices);
    }
}

TEST(MeshData, IndexWidthFitsTheLargestIndex)
{
    KxIndexPackage pack;
    pack.m_Indexes = {0, 65535};
    pack.FitIndexType();
    // 65535 still fits 16 bits; adding 65536 needs 32.
    EXPECT_EQ(pack.m_enIndexType, IT_16BIT);
    pack.m_Indexes.push_back(65536);
    pack.FitIndexType();
    EXPECT_EQ(pack.m_enIndexType, IT_32BIT);
}

TEST(MeshData, TextureDataFormats)
{
    EXPECT_EQ(KxTextureData::BytesPerPixel(PF_RGB8), 3u);
    EXPECT_EQ(KxTextureData::BytesPerPixel(PF_RGBA8), 4u);
    EXPECT_EQ(KxTextureData::BytesPerPixel(PF_UNKNOWN), 0u);
    EXPECT_TRUE(KxTextureData::HasAlpha(PF_RGBA8));
    EXPECT_FALSE(KxTextureData::HasAlpha(PF_RGB8));
    EXPECT_FALSE(KxTextureData::HasAlpha(PF_BGR8));

    KxTextureData data;
    data.m_nWidth = 2;
    data.m_nHeight = 1;
    data.m_enFormat = PF_RGBA8;
    data.m_Pixels = {255, 0, 0, 255, 0, 0, 255, 255};
    EXPECT_TRUE(data.IsValid());
    // 2 x 1 pixels x 4 bytes = 8.
    EXPECT_EQ(data.GetSize(), 8u);
    data.m_Pixels.pop_back();
    // With 7 bytes the size no longer matches.
    EXPECT_FALSE(data.IsValid());
}

TEST(MeshData, TextureTierCountsMipLevels)
{
    KxModelTexture empty(u"none");
    empty.UpdateTextureTier();
    // Without texture data the tier stays 0.
    EXPECT_EQ(empty.GetTextureTier(), 0);

    auto* data = new KxTextureData;
    data->m_nWidth = 256;
    data->m_nHeight = 64;
    KxModelTexture texture(u"t", data);
    texture.UpdateTextureTier();
    // The larger side, 256, halves through nine values before 0.
    EXPECT_EQ(texture.GetTextureTier(), 9);
    EXPECT_EQ(texture.GetType(), ET_TEXTURE);
}

} // namespace

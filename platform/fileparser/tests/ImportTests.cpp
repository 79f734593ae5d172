// Importing scene graphs: file types, primitive kinds, attribute forms, transforms
// and DXT textures, each checked against a small scene written in the test.
#include "TestSupport.h"

#include <testdata/ObjTileSet.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/Texture2D>
#include <osgDB/WriteFile>

#include <fstream>
#include <iterator>

namespace {

// Both GetFileTypeByExtName and KxModelImportParams must map a path the same way. ".osg" counts as
// OSGB, a folder named like a file type does not count, and JSON and paths without an extension
// are unknown.
TEST(FileTypes, ByExtensionWithoutCase)
{
    const std::pair<const char*, int> cases[] = {
        {"a/Tile.osgb", FT_OSGB}, {"Tile.OSGB", FT_OSGB}, {"old.osg", FT_OSGB}, {"x.s3m", FT_S3M},   {"x.S3Mb", FT_S3MB},
        {"t.obj", FT_OBJ},        {"i.png", FT_PNG},      {"i.JPEG", FT_JPEG}, {"i.jpg", FT_JPEG},
        {"tileset.json", FT_UNKNOWN}, {"noext", FT_UNKNOWN}, {"dir.osgb/file", FT_UNKNOWN},
    };
    for (const auto& [path, type] : cases) {
        EXPECT_EQ(KxFileParseToolkit::GetFileTypeByExtName(path), type) << path;
        KxModelImportParams params;
        params.SetFilePathName(path);
        EXPECT_EQ(params.GetFileType(), type) << path;
    }
    // Each model type gets a parser that reports back the type it was made for.
    for (int type : {FT_OSGB, FT_S3M, FT_S3MB, FT_OBJ}) {
        ParserPtr parser = MakeParser(type);
        ASSERT_TRUE(parser) << type;
        EXPECT_EQ(parser->GetFileType(), type);
    }
    // Image types, the unknown type, and the out-of-range values 512 and -1 give no parser.
    for (int type : {int(FT_UNKNOWN), int(FT_PNG), 512, -1})
        EXPECT_FALSE(MakeParser(type)) << type;
    EXPECT_EQ(KxExchangeParamsManager::MakeExportParams(FT_PNG)->GetFileType(), FT_PNG);
}

// A garbage file, a missing OSGB and a missing OBJ must each fail Open, name their path in
// GetLastError and leave no model node.
TEST(Import, UnreadableFilesFailWithAMessage)
{
    TempFolder temp;
    const std::string garbage = temp.path + "/garbage.osgb";
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before any parser opens it.
    std::ofstream(garbage) << "not a scene";
    for (const std::string& path : {garbage, temp.path + "/missing.osgb", temp.path + "/missing.obj"}) {
        KxModelImportParams params;
        params.SetFilePathName(NerqUnicodeString().FromStd(path));
        // The parser is used without a null check because OSGB and OBJ both have parsers, as shown
        // above.
        ParserPtr parser = MakeParser(params.GetFileType());
        EXPECT_FALSE(parser->Open(params)) << path;
        EXPECT_NE(parser->GetLastError().ToStd().find(path), std::string::npos) << parser->GetLastError().ToStd();
        EXPECT_EQ(parser->GetModelNode(), nullptr);
    }
}

// Vertex i sits at (i, i % 3, 0.5 i), so vertex 4 is (4, 1, 2). No primitive sets are added, so
// each caller adds its own.
osg::ref_ptr<osg::Geometry> MakeGeometry(unsigned vertices)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> positions = new osg::Vec3Array;
    for (unsigned i = 0; i < vertices; ++i)
        positions->push_back(osg::Vec3(float(i), float(i % 3), 0.5f * i));
    geometry->setVertexArray(positions);
    return geometry;
}

std::string WriteScene(const TempFolder& temp, osg::Node& scene, const char* name = "scene.osgb")
{
    const std::string path = temp.path + "/" + name;
    // IncludeData embeds image pixels inside the .osgb, so reading the scene needs no files beside
    // it.
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options("WriteImageHint=IncludeData");
    EXPECT_TRUE(osgDB::writeNodeFile(scene, path, options.get()));
    return path;
}

// A tile's image kept in a file beside it is found there, wherever the
// program runs from; a tile cut short is refused with a message.
TEST(Import, ImagesBesideTheFileAreFoundAndCutFilesRefused)
{
    TempFolder temp;
    std::filesystem::create_directories(temp.path + "/tiles");
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(4, 4, 1, GL_RGB, GL_UNSIGNED_BYTE);
    // Every byte is 90, so the first decoded pixel byte shows whether the external image was
    // really read.
    std::fill(image->data(), image->data() + image->getTotalSizeInBytes(), 90);
    ASSERT_TRUE(osgDB::writeImageFile(*image, temp.path + "/tiles/beside.png"));
    // The name is relative and the image sits in the tile's folder, so it can only be found by
    // looking beside the tile, not in the working folder.
    image->setFileName("beside.png");
    osg::ref_ptr<osg::Geometry> geometry = MakeGeometry(3);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
    geometry->setTexCoordArray(0, new osg::Vec2Array(3), osg::Array::BIND_PER_VERTEX);
    geometry->getOrCreateStateSet()->setTextureAttributeAndModes(0, new osg::Texture2D(image));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    const std::string path = temp.path + "/tiles/tile.osgb";
    // UseExternal makes the .osgb refer to the image by its file name instead of embedding the
    // pixels.
    osg::ref_ptr<osgDB::Options> external = new osgDB::Options("WriteImageHint=UseExternal");
    ASSERT_TRUE(osgDB::writeNodeFile(*geode, path, external.get()));

    std::unique_ptr<KxModelNode> model = ReadModel(path);
    ASSERT_TRUE(model);
    KxModelEntityMap<KxModelTexture> textures;
    model->GetMapTextureData(textures);
    ASSERT_EQ(textures.size(), 1u);
    const KxTextureData* data = textures.begin()->second->GetTextureData();
    KxTextureData pixels;
    // The texture may be held still encoded, so it is decoded before its pixels are checked.
    ASSERT_TRUE(data && KxImageOperator::DecodeTexture(*data, pixels));
    EXPECT_EQ(pixels.m_Pixels.front(), 90);

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Half of a valid tile's bytes make a file cut off partway through.
    std::ofstream(temp.path + "/tiles/cut.osgb", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::string error;
    // ReadModel returns nothing here, and the error text must name the cut file.
    EXPECT_FALSE(ReadModel(temp.path + "/tiles/cut.osgb", 0, &error));
    EXPECT_NE(error.find("cut.osgb"), std::string::npos) << error;
}

// The index packages of the single skeleton of a single-geometry scene.
std::vector<KxIndexPackage> PackagesOf(const TempFolder& temp, osg::Geometry& geometry)
{
    // The geometry is shared with the caller's geode, not copied. It is written to an .osgb, read
    // back, and the first skeleton's index packages are returned, or an empty list when the read
    // fails or there is not exactly one geode.
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(&geometry);
    std::unique_ptr<KxModelNode> model = ReadModel(WriteScene(temp, *geode));
    EXPECT_TRUE(model);
    if (!model || AllGeodes(*model).size() != 1)
        return {};
    return AllGeodes(*model)[0]->GetEMapPack().m_mapSkeleton.begin()->second->GetRenderDataPack().m_arrIndexPackage;
}

TEST(Import, EveryPrimitiveKindIsKeptOrTriangulated)
{
    TempFolder temp;
    struct Case {
        const char* what;
        osg::ref_ptr<osg::PrimitiveSet> set;
        KxPrimitiveType kind;
        std::vector<unsigned> indices;
    };
    // The three helpers build 32-, 16- and 8-bit index sets. Every case must still come out as
    // 16-bit indexes.
    auto elements = [](GLenum mode, std::vector<unsigned> i) {
        return osg::ref_ptr<osg::PrimitiveSet>(new osg::DrawElementsUInt(mode, i.begin(), i.end()));
    };
    auto shorts = [](GLenum mode, std::vector<unsigned short> i) {
        return osg::ref_ptr<osg::PrimitiveSet>(new osg::DrawElementsUShort(mode, i.begin(), i.end()));
    };
    auto bytes = [](GLenum mode, std::vector<unsigned char> i) {
        return osg::ref_ptr<osg::PrimitiveSet>(new osg::DrawElementsUByte(mode, unsigned(i.size()), i.data()));
    };
    // Quads and polygons are split as fans from their first corner: 0, 1, 2, 3 gives 0, 1, 2 and
    // 0, 2, 3. A quad strip of six gives quads 0, 1, 3, 2 and 2, 3, 5, 4. A line loop becomes a
    // strip that repeats its first index at the end.
    const Case cases[] = {
        {"points", new osg::DrawArrays(GL_POINTS, 1, 3), PT_POINT_LIST, {1, 2, 3}},
        {"lines", elements(GL_LINES, {0, 1, 2, 3}), PT_LINE_LIST, {0, 1, 2, 3}},
        {"line strip", bytes(GL_LINE_STRIP, {4, 5, 0}), PT_LINE_STRIP, {4, 5, 0}},
        {"line loop", elements(GL_LINE_LOOP, {0, 1, 2}), PT_LINE_STRIP, {0, 1, 2, 0}},
        {"triangles", shorts(GL_TRIANGLES, {0, 1, 2, 2, 1, 3}), PT_TRIANGLE_LIST, {0, 1, 2, 2, 1, 3}},
        {"strip", new osg::DrawArrays(GL_TRIANGLE_STRIP, 0, 5), PT_TRIANGLE_STRIP, {0, 1, 2, 3, 4}},
        {"fan", elements(GL_TRIANGLE_FAN, {0, 1, 2, 3}), PT_TRIANGLE_FAN, {0, 1, 2, 3}},
        {"quads", elements(GL_QUADS, {0, 1, 2, 3}), PT_TRIANGLE_LIST, {0, 1, 2, 0, 2, 3}},
        {"quad strip", new osg::DrawArrays(GL_QUAD_STRIP, 0, 6), PT_TRIANGLE_LIST, {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}},
        {"polygon", elements(GL_POLYGON, {0, 1, 2, 3, 4}), PT_TRIANGLE_LIST, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
    };
    for (const Case& c : cases) {
        // Six vertices cover the highest index, 5, used by any case.
        osg::ref_ptr<osg::Geometry> geometry = MakeGeometry(6);
        geometry->addPrimitiveSet(c.set);
        const std::vector<KxIndexPackage> packages = PackagesOf(temp, *geometry);
        ASSERT_EQ(packages.size(), 1u) << c.what;
        EXPECT_EQ(packages[0].m_enOperationType, c.kind) << c.what;
        EXPECT_EQ(packages[0].m_Indexes, c.indices) << c.what;
        EXPECT_EQ(packages[0].m_enIndexType, IT_16BIT) << c.what;
    }

    // Strips given by lengths stay separate strips.
    osg::ref_ptr<osg::Geometry> geometry = MakeGeometry(7);
    // The set starts at vertex 1 with lengths 3 and 3, so it covers vertices 1 to 3 and 4 to 6,
    // which needs seven vertices.
    osg::ref_ptr<osg::DrawArrayLengths> lengths = new osg::DrawArrayLengths(GL_TRIANGLE_STRIP, 1);
    lengths->push_back(3);
    lengths->push_back(3);
    geometry->addPrimitiveSet(lengths);
    const std::vector<KxIndexPackage> packages = PackagesOf(temp, *geometry);
    ASSERT_EQ(packages.size(), 2u);
    EXPECT_EQ(packages[0].m_Indexes, (std::vector<unsigned>{1, 2, 3}));
    EXPECT_EQ(packages[1].m_Indexes, (std::vector<unsigned>{4, 5, 6}));
    EXPECT_EQ(packages[1].m_enOperationType, PT_TRIANGLE_STRIP);

    // Modes the model has no kind for are left out, not drawn as triangles.
    for (const GLenum mode : {GLenum(GL_TRIANGLES_ADJACENCY), GLenum(GL_LINES_ADJACENCY), GLenum(GL_PATCHES)}) {
        geometry = MakeGeometry(6);
        geometry->addPrimitiveSet(elements(mode, {0, 1, 2, 3, 4, 5}));
        // The plain triangle set after the unsupported one shows that only the unsupported set is
        // dropped, not the whole geometry.
        geometry->addPrimitiveSet(elements(GL_TRIANGLES, {0, 1, 2}));
        const std::vector<KxIndexPackage> kept = PackagesOf(temp, *geometry);
        ASSERT_EQ(kept.size(), 1u) << mode;
        EXPECT_EQ(kept[0].m_Indexes, (std::vector<unsigned>{0, 1, 2})) << mode;
    }

    // An index past the vertices refuses the file rather than carrying it on.
    geometry = MakeGeometry(3);
    // Index 7 lies past the three vertices 0 to 2.
    const unsigned short outside[] = {0, 1, 7};
    geometry->addPrimitiveSet(new osg::DrawElementsUShort(GL_TRIANGLES, 3, outside));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    std::string error;
    EXPECT_FALSE(ReadModel(WriteScene(temp, *geode), 0, &error));
    // The error text must mention the index problem.
    EXPECT_NE(error.find("index"), std::string::npos) << error;
}

TEST(Import, AttributeFormsAndTransforms)
{
    TempFolder temp;
    // Per-vertex byte colours and one normal bound overall, which import must repeat for each of
    // the three vertices.
    osg::ref_ptr<osg::Geometry> bytes = MakeGeometry(3);
    bytes->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
    osg::ref_ptr<osg::Vec4ubArray> byteColours = new osg::Vec4ubArray;
    byteColours->push_back(osg::Vec4ub(255, 0, 0, 255));
    byteColours->push_back(osg::Vec4ub(0, 255, 0, 128));
    byteColours->push_back(osg::Vec4ub(1, 2, 3, 4));
    bytes->setColorArray(byteColours, osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::Vec3Array> oneNormal = new osg::Vec3Array;
    oneNormal->push_back(osg::Vec3(0, 0, 1));
    bytes->setNormalArray(oneNormal, osg::Array::BIND_OVERALL);

    osg::ref_ptr<osg::Geometry> packed = MakeGeometry(3);
    packed->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
    // Colours already packed into 32-bit integers, which must reach the model unchanged.
    osg::ref_ptr<osg::UIntArray> packedColours = new osg::UIntArray;
    for (unsigned c : {0xff0000ffu, 0x80402010u, 7u})
        packedColours->push_back(c);
    packed->setColorArray(packedColours, osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::Vec4Array> floatIds = new osg::Vec4Array(3);
    packed->setSecondaryColorArray(floatIds, osg::Array::BIND_PER_VERTEX);  // not ids: ignored

    // The second geode shares the first geometry: each geode gets its own skeleton.
    osg::ref_ptr<osg::Geode> first = new osg::Geode;
    first->addDrawable(bytes);
    first->addDrawable(packed);
    osg::ref_ptr<osg::Geode> second = new osg::Geode;
    second->addDrawable(bytes);
    // The first geode sits under both transforms, and the second sits directly under the root.
    osg::ref_ptr<osg::MatrixTransform> outer = new osg::MatrixTransform(osg::Matrixd::translate(100, 0, 0));
    osg::ref_ptr<osg::MatrixTransform> inner = new osg::MatrixTransform(osg::Matrixd::scale(2, 2, 2));
    outer->addChild(inner);
    inner->addChild(first);
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(outer);
    root->addChild(second);

    std::unique_ptr<KxModelNode> model = ReadModel(WriteScene(temp, *root));
    ASSERT_TRUE(model);
    const std::vector<KxModelGeode*> geodes = AllGeodes(*model);
    ASSERT_EQ(geodes.size(), 2u);
    // Scale first, then the translation: a vertex (1, 0, 0) lands at (102, 0, 0).
    const KxVector3d placed = KxVector3d(1, 0, 0).MultiplyMatrix(geodes[0]->GetPosition());
    EXPECT_DOUBLE_EQ(placed.x, 102.0);
    // The second geode has no transform above it, so its position is the identity matrix.
    EXPECT_EQ(geodes[1]->GetPosition(), KxMatrix4d());

    const auto& skeletons = geodes[0]->GetEMapPack().m_mapSkeleton;
    // Each drawable of the first geode becomes a skeleton. The test takes the first as the
    // byte-coloured geometry and the second as the packed one.
    ASSERT_EQ(skeletons.size(), 2u);
    const KxVertexDataPackage& b = skeletons.begin()->second->GetRenderDataPack().m_VertexDataPackage;
    // Byte colours are compared after NERQRGBA packing, while the packed integers are compared as
    // raw values.
    EXPECT_EQ(b.m_VertexColor, (std::vector<unsigned>{NERQRGBA(255, 0, 0, 255), NERQRGBA(0, 255, 0, 128), NERQRGBA(1, 2, 3, 4)}));
    EXPECT_EQ(b.m_Normals, (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    const KxVertexDataPackage& p = std::next(skeletons.begin())->second->GetRenderDataPack().m_VertexDataPackage;
    EXPECT_EQ(p.m_VertexColor, (std::vector<unsigned>{0xff0000ffu, 0x80402010u, 7u}));
    EXPECT_TRUE(p.m_SecondVertexColor.empty());

    const KxSharedPtr<KxModelSkeleton> shared = geodes[1]->GetEMapPack().m_mapSkeleton.begin()->second;
    // The geometry shared with the second geode gives a separate skeleton object that carries the
    // same vertices.
    EXPECT_NE(shared.get(), skeletons.begin()->second.get());
    EXPECT_EQ(shared->GetRenderDataPack().m_VertexDataPackage.m_Vertices, b.m_Vertices);
    // Untextured geometry gets a default material.
    KxModelEntityMap<KxModelMaterial> materials;
    model->GetMapMaterial3D(materials);
    ASSERT_TRUE(materials.count(shared->GetMaterialName()));
    EXPECT_TRUE(materials[shared->GetMaterialName()]->GetTextureNames().empty());
}

// A DXT1 block of two colours: the left half red, the right half blue.
osg::ref_ptr<osg::Image> MakeDxt1Image()
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    // One 8-byte block covers the whole 4 x 4 image.
    unsigned char* block = new unsigned char[8]{0x00, 0xF8, 0x1F, 0x00, 0x50, 0x50, 0x50, 0x50};
    // USE_NEW_DELETE hands the block to the image, which frees it with delete[], so the array
    // matches that allocator.
    image->setImage(4, 4, 1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_UNSIGNED_BYTE, block,
                    osg::Image::USE_NEW_DELETE);
    return image;
}

// A DXT1 texture in a scene must come back decoded as 4 x 4 RGB8: columns 0 and 1 red, columns 2
// and 3 blue, on every row.
TEST(Import, CompressedTexturesAreDecoded)
{
    TempFolder temp;
    osg::ref_ptr<osg::Geometry> geometry = MakeGeometry(3);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
    geometry->getOrCreateStateSet()->setTextureAttributeAndModes(0, new osg::Texture2D(MakeDxt1Image()));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    std::unique_ptr<KxModelNode> model = ReadModel(WriteScene(temp, *geode));
    ASSERT_TRUE(model);
    KxModelEntityMap<KxModelTexture> textures;
    model->GetMapTextureData(textures);
    ASSERT_EQ(textures.size(), 1u);
    const KxTextureData& data = *textures.begin()->second->GetTextureData();
    ASSERT_EQ(data.m_enFormat, PF_RGB8);
    ASSERT_EQ(data.m_Pixels.size(), 4u * 4u * 3u);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x) {
            // Texel (x, y) starts at (y * 4 + x) * 3, so (3, 1) starts at byte 21.
            const unsigned char* p = &data.m_Pixels[(y * 4 + x) * 3];
            const bool red = x < 2;
            EXPECT_EQ(p[0], red ? 255 : 0) << x << "," << y;
            EXPECT_EQ(p[2], red ? 0 : 255) << x << "," << y;
        }
}

TEST(Import, ObjTileKeepsItsCoordinatesInTheFirstLevel)
{
    TempFolder temp;
    testdata::ObjTileSetOptions options;
    options.folder = temp.path;
    // Two tiles per side at the first level give the tile named below its x 0 to 50, y 50 to 100
    // extent.
    options.tilesPerSide = 2;
    testdata::ObjTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteObjTileSet(options, set, error)) << error;
    KxModelImportParams params;
    params.SetFilePathName(NerqUnicodeString().FromStd(temp.path + "/tile_1_1_0_tex.obj"));
    params.SetImportMode(0);
    ASSERT_EQ(params.GetFileType(), FT_OBJ);
    // Only the path reaches ReadModel. The params built above serve to check that the name maps to
    // OBJ.
    std::unique_ptr<KxModelNode> model = ReadModel(params.GetFilePathName().ToStd(), 0, &error);
    ASSERT_TRUE(model) << error;
    // A single tile file gives exactly one patch at level 0, named by its bare file name without
    // the folder.
    ASSERT_EQ(model->GetDataPatcheCount(0), 1);
    KxModelPagedPatch* patch = model->GetDataPatches(0)[0];
    EXPECT_EQ(patch->GetFileName().ToStd(), "tile_1_1_0_tex.obj");
    // Level 1, y 1, x 0: x from 0 to 50, y from 50 to 100, as written.
    const KxBoundingBox box = patch->ComputeBoudingBox();
    EXPECT_NEAR(box.GetMin().x, 0.0, 1e-3);
    EXPECT_NEAR(box.GetMax().x, 50.0, 1e-3);
    EXPECT_NEAR(box.GetMin().y, 50.0, 1e-3);
    EXPECT_NEAR(box.GetMax().y, 100.0, 1e-3);
    KxModelEntityMap<KxModelTexture> textures;
    model->GetMapTextureData(textures);
    ASSERT_EQ(textures.size(), 1u);
    // The tile's one texture keeps the width it was written with in options.textureSize.
    EXPECT_EQ(textures.begin()->second->GetTextureData()->m_nWidth, unsigned(options.textureSize));
}

} // namespace

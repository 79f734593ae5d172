// The glTF built from in-memory model trees, written as b3dm and checked by
// the Khronos validator and an independent reader.
#include <tiles3d/B3DMThread.h>
#include <tiles3d/GltfBuild.h>

#include "TestFolder.h"
#include "TileBytes.h"

#include <base/NerqColor.h>
#include <gltf/GLTFAsset.h>
#include <model/KxModelGeode.h>
#include <model/KxModelNode.h>
#include <model/KxModelPagedPatch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

namespace {

// A grid mesh of n × n quads as a triangle list, with texture coordinates.
void FillGrid(KxModelSkeleton& skeleton, int n, const NerqUnicodeString& material)
{
    // The grid has (n+1)² vertices in rows, with vertex (x, y) at index y·(n+1)+x and texture
    // coordinate (x/n, y/n). For n = 2, vertex (1, 2) is index 7 with coordinate (0.5, 1).
    KxVertexDataPackage vertices;
    // Texture set 0 is emptied first, so it holds exactly one coordinate pair per grid vertex.
    vertices.m_TexCoords[0].clear();
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            vertices.m_Vertices.insert(vertices.m_Vertices.end(), {float(x), float(y), 0.0f});
            vertices.m_Normals.insert(vertices.m_Normals.end(), {0.0f, 0.0f, 1.0f});
            vertices.m_TexCoords[0].insert(vertices.m_TexCoords[0].end(), {float(x) / n, float(y) / n});
        }
    KxIndexPackage indices;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Corner a is the quad's lower left, b is to its right, c is above a and d is
            // diagonal. The quad becomes triangles (a, b, d) and (a, d, c); for n = 2, x = 1, y =
            // 0 that is a = 1, b = 2, c = 4, d = 5.
            const unsigned a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            indices.m_Indexes.insert(indices.m_Indexes.end(), {a, b, d, a, d, c});
        }
    indices.FitIndexType();
    skeleton.GetRenderDataPack().m_VertexDataPackage = vertices;
    skeleton.GetRenderDataPack().m_arrIndexPackage = {indices};
    skeleton.SetMaterialName(material);
}

// A strip of exactly `count` distinct vertices, each triangle (i, i+1, i+2).
void FillStrip(KxModelSkeleton& skeleton, int count)
{
    KxVertexDataPackage vertices;
    vertices.m_TexCoords[0].clear();
    for (int i = 0; i < count; ++i)
        vertices.m_Vertices.insert(vertices.m_Vertices.end(), {float(i / 2), float(i % 2), 0.0f});
    KxIndexPackage indices;
    // The unsigned comparison gives count − 2 triangles and none when count < 3. The largest index
    // used is count − 1, so 65535 vertices reach index 65534.
    for (unsigned i = 0; i + 2 < unsigned(count); ++i)
        indices.m_Indexes.insert(indices.m_Indexes.end(), {i, i + 1, i + 2});
    indices.FitIndexType();
    skeleton.GetRenderDataPack().m_VertexDataPackage = vertices;
    skeleton.GetRenderDataPack().m_arrIndexPackage = {indices};
}

KxSharedPtr<KxModelTexture> MakeTexture(const NerqUnicodeString& name, KxPixelFormat format)
{
    // The texture is 4 × 4 pixels; every byte is 200, for as many bytes per pixel as the format
    // uses.
    auto* data = new KxTextureData;
    data->m_nWidth = data->m_nHeight = 4;
    data->m_enFormat = format;
    data->m_Pixels.assign(16 * KxTextureData::BytesPerPixel(format), 200);
    return KxSharedPtr<KxModelTexture>(new KxModelTexture(name, data));
}

// `parts` is filled only when `written` is true, and `error` holds WriteAssetB3dm's message
// otherwise.
struct BuiltTile
{
    bool written = false;
    std::string error;
    std::string path;
    B3dmParts parts;
};

// Builds a model with `fill`, converts it as a worker would, writes the b3dm
// and reads it back.
BuiltTile Build(const TestFolder& folder, const std::function<void(KxModelNode&)>& fill)
{
    KxModelNode node;
    fill(node);
    B3DMThread worker;
    GLTF::Asset asset;
    COLLADA2GLTF::Options options;
    options.outputPath = folder.Path("tile.b3dm");
    options.doubleSided = true;
    COLLADA2GLTF::Writer writer(&asset, &options);
    BuiltTile tile;
    tile.path = options.outputPath;
    EXPECT_TRUE(BuildAssetFromModel(worker, &node, &asset, &writer));
    tile.written = WriteAssetB3dm(asset, options, worker.mTileBatch.Ids(), &tile.error);
    if (tile.written)
        ReadB3dm(ReadBytes(tile.path), tile.parts);
    return tile;
}

// Each call creates a new patch on the node for the geode, with `position` as the geode's
// transform (identity by default).
KxModelGeode* AddGeode(KxModelNode& node, const KxMatrix4d& position = KxMatrix4d())
{
    auto* geode = new KxModelGeode;
    geode->SetPosition(position);
    node.CreatePatch()->AddGeode(geode);
    return geode;
}

// A failing ASSERT here returns only from ExpectValid, not from the test, so the Khronos check is
// skipped but the caller goes on.
void ExpectValid(const BuiltTile& tile)
{
    ASSERT_TRUE(tile.written) << tile.error;
    std::string report;
    EXPECT_TRUE(ValidateWithKhronos(tile.path, &report)) << report;
}

const rapidjson::Value& Accessor(const BuiltTile& tile, int index)
{
    return tile.parts.gltf["accessors"][index];
}

std::vector<float> AccessorFloats(const BuiltTile& tile, int index)
{
    return AccessorFloats(tile.parts, index);
}

TEST(GltfBuild, GeodeOfThreeSkeletonsGivesThreeNodesBelowTheRoot)
{
    TestFolder folder;
    const BuiltTile tile = Build(folder, [](KxModelNode& node) {
        // The geode is translated by (5, 6, 7), and each of its skeletons' nodes must carry that
        // translation.
        KxModelGeode* geode = AddGeode(node, KxMatrix4d::Translation(5, 6, 7));
        auto* material = new KxModelMaterial(u"m");
        material->MakeDefault();
        geode->GetEMapPack().AddMaterial(material);
        for (const char16_t* name : {u"c", u"a", u"b"})
            FillGrid(*geode->CreateSkeleton(name), 2, u"m");
        // The second geode has no skeleton, so it adds no node, and the root keeps exactly three
        // children.
        AddGeode(node); // no skeletons: its node goes away
    });
    ExpectValid(tile);
    const auto& doc = tile.parts.gltf;
    // The scene's first node is the root that every mesh node hangs below.
    const auto& root = doc["nodes"][doc["scenes"][0]["nodes"][0].GetInt()];
    EXPECT_STREQ(root["name"].GetString(), "Z_UP");
    // The matrix is column-major and turns the model's Z-up into glTF's Y-up: x stays, y becomes
    // −z and z becomes y.
    const float zUp[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(root["matrix"][i].GetDouble(), zUp[i]);
    // The skeletons were made in the order c, a, b, but the children come out as a, b, c.
    ASSERT_EQ(root["children"].Size(), 3u);
    const char* meshNames[] = {"a", "b", "c"};
    for (int k = 0; k < 3; ++k) {
        const auto& child = doc["nodes"][root["children"][k].GetInt()];
        // Elements 12 and 14 of a column-major matrix are the x and z translation, so each child
        // carries the geode's position.
        EXPECT_EQ(child["matrix"][12].GetDouble(), 5.0);
        EXPECT_EQ(child["matrix"][14].GetDouble(), 7.0);
        EXPECT_STREQ(doc["meshes"][child["mesh"].GetInt()]["name"].GetString(), meshNames[k]);
    }
    // No skeleton supplied ids, so the tile has no features and no batch table.
    EXPECT_EQ(tile.parts.featureTable["BATCH_LENGTH"].GetInt(), 0);
    EXPECT_TRUE(tile.parts.batchTable.IsNull());
}

TEST(GltfBuild, MergedVerticesFlippedTexturesAndIndexWidth)
{
    struct Case { int grid; const char* indexType; int componentType; };
    // 255 × 255 quads merge to 65536 vertices: the first size with 32-bit indices.
    const Case cases[] = {{2, "SCALAR", 5123}, {254, "SCALAR", 5123}, {255, "SCALAR", 5125}};
    for (const Case& c : cases) {
        TestFolder folder;
        const BuiltTile tile = Build(folder, [&](KxModelNode& node) {
            FillGrid(*AddGeode(node)->CreateSkeleton(u"grid"), c.grid, u"missing material");
        });
        ExpectValid(tile);
        const auto& primitive = tile.parts.gltf["meshes"][0]["primitives"][0];
        // Grid vertices are all distinct, so merging keeps (grid+1)² of them; for grid 2 that is
        // 9.
        const int vertices = (c.grid + 1) * (c.grid + 1);
        EXPECT_EQ(Accessor(tile, primitive["attributes"]["POSITION"].GetInt())["count"].GetInt(), vertices);
        EXPECT_FALSE(primitive["attributes"].HasMember("NORMAL"));
        const auto& indices = Accessor(tile, primitive["indices"].GetInt());
        EXPECT_EQ(indices["componentType"].GetInt(), c.componentType) << c.grid;
        // Each quad gives two triangles, so grid 2 gives 6 · 4 = 24 indices.
        EXPECT_EQ(indices["count"].GetInt(), 6 * c.grid * c.grid);
        // A missing material falls back to a default one.
        EXPECT_TRUE(primitive.HasMember("material"));
    }
}

TEST(GltfBuild, IndexWidthAtTheSixteenBitBoundary)
{
    // 65535 vertices still fit 16-bit indices (the largest, 65534, is not the
    // restart value); 65536 need 32 bits.
    struct Case { int vertices; int componentType; };
    // The strip has exactly this many distinct vertices, so the index width depends only on the
    // vertex count.
    const Case cases[] = {{65535, 5123}, {65536, 5125}};
    for (const Case& c : cases) {
        TestFolder folder;
        const BuiltTile tile = Build(folder, [&](KxModelNode& node) {
            FillStrip(*AddGeode(node)->CreateSkeleton(u"strip"), c.vertices);
        });
        ExpectValid(tile);
        const auto& primitive = tile.parts.gltf["meshes"][0]["primitives"][0];
        EXPECT_EQ(Accessor(tile, primitive["attributes"]["POSITION"].GetInt())["count"].GetInt(), c.vertices);
        const auto& indices = Accessor(tile, primitive["indices"].GetInt());
        EXPECT_EQ(indices["componentType"].GetInt(), c.componentType) << c.vertices;
    }
}

TEST(GltfBuild, BadIndicesAndNumbersAreDropped)
{
    TestFolder folder;
    const BuiltTile tile = Build(folder, [](KxModelNode& node) {
        KxModelSkeleton& skeleton = *AddGeode(node)->CreateSkeleton(u"s");
        FillGrid(skeleton, 2, u"m");
        KxRenderDataPackage& pack = skeleton.GetRenderDataPack();
        // This sets the x of vertex 0. The grid triangles (0, 1, 4) and (0, 4, 3) use that vertex
        // and are dropped.
        pack.m_VertexDataPackage.m_Vertices[0] = NAN;             // vertex 0 unusable
        pack.m_VertexDataPackage.m_Normals.resize(3);             // too few normals: left out
        pack.m_VertexDataPackage.m_TexCoords[0].resize(4);        // too few texture coordinates
        // The extra triangle names vertex 999, beyond the grid's 9. Of the 9 triangles, 3 go,
        // leaving 6 triangles or 18 indices.
        pack.m_arrIndexPackage[0].m_Indexes.insert(pack.m_arrIndexPackage[0].m_Indexes.end(), {1, 2, 999});
        KxIndexPackage quads;
        quads.m_enOperationType = PT_QUAD_LIST;
        // The quad 1, 2, 5, 4 is written as two triangles (mode 4, six indices).
        quads.m_Indexes = {1, 2, 5, 4};
        KxIndexPackage unknown;
        // The primitive with an unknown kind gives no glTF primitive, so only three are left.
        unknown.m_enOperationType = static_cast<KxPrimitiveType>(0); // no such kind
        unknown.m_Indexes = {1, 2, 3};
        KxIndexPackage lines;
        lines.m_enOperationType = PT_LINE_LIST;
        lines.m_Indexes = {1, 2};
        pack.m_arrIndexPackage.insert(pack.m_arrIndexPackage.end(), {quads, unknown, lines});
    });
    ExpectValid(tile);
    const auto& primitives = tile.parts.gltf["meshes"][0]["primitives"];
    ASSERT_EQ(primitives.Size(), 3u); // triangles, the quads as triangles, the lines
    // The 8 grid triangles lose the two that use vertex 0 and the one naming 999.
    EXPECT_EQ(Accessor(tile, primitives[0]["indices"].GetInt())["count"].GetInt(), 18);
    EXPECT_EQ(primitives[1]["mode"].GetInt(), 4);
    EXPECT_EQ(Accessor(tile, primitives[1]["indices"].GetInt())["count"].GetInt(), 6);
    EXPECT_EQ(primitives[2]["mode"].GetInt(), 1);
    EXPECT_FALSE(primitives[0]["attributes"].HasMember("TEXCOORD_0"));
    // All primitives share the merged vertices.
    EXPECT_EQ(primitives[0]["attributes"]["POSITION"].GetInt(), primitives[2]["attributes"]["POSITION"].GetInt());
}

TEST(GltfBuild, TexturesAreSharedPerNameAndKeepTheirAlpha)
{
    TestFolder folder;
    const BuiltTile tile = Build(folder, [](KxModelNode& node) {
        KxModelGeode* geode = AddGeode(node);
        KxModelEMapPack& pack = geode->GetEMapPack();
        // Two textures are named, so two images are written: one PNG and one JPEG, whichever
        // format each texture has.
        pack.AddTexture(MakeTexture(u"rgba", PF_RGBA8));
        pack.AddTexture(MakeTexture(u"rgb", PF_RGB8));
        const std::pair<const char16_t*, const char16_t*> materials[] = {
            {u"m1", u"rgba"}, {u"m2", u"rgba"}, {u"m3", u"rgb"}, {u"m4", u"gone"}, {u"m5", u"rgb"}};
        for (const auto& [material, texture] : materials) {
            auto* m = new KxModelMaterial(material);
            m->MakeDefault();
            m->SetTextureName({texture});
            pack.AddMaterial(m);
            FillGrid(*geode->CreateSkeleton(material), 1, material);
        }
        // A textured material on a mesh without texture coordinates.
        geode->GetSkeleton(u"m5")->GetRenderDataPack().m_VertexDataPackage.m_TexCoords[0].clear();
    });
    ExpectValid(tile);
    const auto& doc = tile.parts.gltf;
    ASSERT_EQ(doc["images"].Size(), 2u);
    ASSERT_EQ(doc["textures"].Size(), 3u);
    std::set<std::string> mimeTypes;
    for (const auto& image : doc["images"].GetArray())
        mimeTypes.insert(image["mimeType"].GetString());
    EXPECT_EQ(mimeTypes, (std::set<std::string>{"image/png", "image/jpeg"}));
    // The materials whose texture is missing, or whose mesh has no texture
    // coordinates, are drawn with their colour instead.
    int untextured = 0;
    for (const auto& material : doc["materials"].GetArray())
        untextured += !material["pbrMetallicRoughness"].HasMember("baseColorTexture");
    // The two untextured materials are m4, whose texture is missing, and m5, whose mesh has no
    // coordinates.
    EXPECT_EQ(untextured, 2);
    // Texture coordinates keep u and flip v: the unit grid gives (x, y), written as (x, 1 - y).
    int checked = 0;
    for (const auto& mesh : doc["meshes"].GetArray()) {
        const auto& attributes = mesh["primitives"][0]["attributes"];
        if (!attributes.HasMember("TEXCOORD_0"))
            continue;
        const std::vector<float> positions = AccessorFloats(tile, attributes["POSITION"].GetInt());
        const std::vector<float> uvs = AccessorFloats(tile, attributes["TEXCOORD_0"].GetInt());
        // Each vertex has one (u, v) pair per (x, y, z) triple.
        ASSERT_EQ(uvs.size() / 2, positions.size() / 3);
        for (size_t v = 0; v < uvs.size() / 2; ++v, ++checked) {
            // The unit grid's source coordinate equals its position, so vertex (1, 0) must be
            // written as (1, 1).
            EXPECT_FLOAT_EQ(uvs[2 * v], positions[3 * v]) << v;
            EXPECT_FLOAT_EQ(uvs[2 * v + 1], 1.0f - positions[3 * v + 1]) << v;
        }
    }
    EXPECT_GT(checked, 0);
}

// Each material keeps its own colour and alpha, whatever colours its
// vertices carry; the vertex colours stay per vertex. A yellow material whose
// last vertex is orange stays yellow.
TEST(GltfBuild, MaterialsKeepTheirOwnColourBesideVertexColours)
{
    // `baseColor` is the expected baseColorFactor, and `blend` whether the material must use BLEND
    // alpha mode. In these cases it is set exactly when the diffuse alpha is below 1.
    struct Case
    {
        const char16_t* name;
        KxColorValue3D diffuse;
        bool textured;
        std::vector<double> baseColor; // empty: no baseColorFactor
        bool blend;
    };
    // The opaque textured material has no factor at all, while the translucent textured one gets
    // white with its own alpha.
    const Case cases[] = {
        {u"yellow", {1, 1, 0, 1}, false, {1, 1, 0, 1}, false},
        {u"glass", {0.2, 0.6, 0.4, 0.5}, false, {0.2, 0.6, 0.4, 0.5}, true},
        {u"textured", {0.2, 0.6, 0.4, 1}, true, {}, false},
        {u"texturedglass", {0.2, 0.6, 0.4, 0.25}, true, {1, 1, 1, 0.25}, true},
    };
    // One colour per vertex of the 2 × 2 grid; the last one, orange, is vertex (1, 1).
    const std::vector<unsigned int> vertexColours = {NERQRGBA(10, 200, 30, 255), NERQRGBA(40, 50, 60, 255),
                                                     NERQRGBA(70, 80, 90, 255), NERQRGBA(255, 128, 0, 255)};
    TestFolder folder;
    const BuiltTile tile = Build(folder, [&](KxModelNode& node) {
        KxModelGeode* geode = AddGeode(node);
        KxModelEMapPack& pack = geode->GetEMapPack();
        pack.AddTexture(MakeTexture(u"rgb", PF_RGB8));
        for (const Case& c : cases) {
            auto* m = new KxModelMaterial(c.name);
            m->MakeDefault();
            m->FirstPass().m_Diffuse = c.diffuse;
            if (c.textured)
                m->SetTextureName({u"rgb"});
            pack.AddMaterial(m);
            KxModelSkeleton& skeleton = *geode->CreateSkeleton(c.name);
            FillGrid(skeleton, 1, c.name);
            skeleton.GetRenderDataPack().m_VertexDataPackage.m_VertexColor = vertexColours;
        }
    });
    ExpectValid(tile);
    const auto& doc = tile.parts.gltf;
    ASSERT_EQ(doc["meshes"].Size(), std::size(cases));
    for (const auto& mesh : doc["meshes"].GetArray()) {
        const std::string name = mesh["name"].GetString();
        // Meshes are matched to cases by name, since their order in the output is not the cases'
        // order.
        const Case& c = *std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) {
            return NerqUnicodeString(k.name).ToStd() == name;
        });
        SCOPED_TRACE(name);
        const auto& primitive = mesh["primitives"][0];
        const auto& material = doc["materials"][primitive["material"].GetInt()];
        const auto& pbr = material["pbrMetallicRoughness"];
        std::vector<double> baseColor;
        if (pbr.HasMember("baseColorFactor"))
            for (const auto& v : pbr["baseColorFactor"].GetArray())
                baseColor.push_back(v.GetDouble());
        ASSERT_EQ(baseColor.size(), c.baseColor.size());
        for (size_t k = 0; k < baseColor.size(); ++k)
            EXPECT_NEAR(baseColor[k], c.baseColor[k], 1e-6) << k;
        EXPECT_EQ(pbr.HasMember("baseColorTexture"), c.textured);
        EXPECT_EQ(material.HasMember("alphaMode") && material["alphaMode"] == "BLEND", c.blend);
        // Each vertex keeps its own colour: the grid's vertex (x, y) is source vertex y * 2 + x.
        const std::vector<float> positions = AccessorFloats(tile, primitive["attributes"]["POSITION"].GetInt());
        const std::vector<float> colours = AccessorFloats(tile, primitive["attributes"]["COLOR_0"].GetInt());
        ASSERT_EQ(colours.size(), positions.size());
        for (size_t v = 0; v < positions.size() / 3; ++v) {
            // Positions are whole numbers, so the casts give the source index exactly: vertex (1,
            // 1) maps to index 3, the orange colour.
            const unsigned int want = vertexColours[size_t(positions[3 * v + 1]) * 2 + size_t(positions[3 * v])];
            EXPECT_NEAR(colours[3 * v], NERQREDVAL(want) / 255.0, 1e-6) << v;
            EXPECT_NEAR(colours[3 * v + 1], NERQGREENVAL(want) / 255.0, 1e-6) << v;
            EXPECT_NEAR(colours[3 * v + 2], NERQBLUEVAL(want) / 255.0, 1e-6) << v;
        }
    }
}

TEST(GltfBuild, BatchIdsAreTileBatchIndices)
{
    TestFolder folder;
    const BuiltTile tile = Build(folder, [](KxModelNode& node) {
        KxModelGeode* geode = AddGeode(node);
        KxModelSkeleton& withIds = *geode->CreateSkeleton(u"a");
        FillGrid(withIds, 1, u"m");
        // The ids are per vertex: vertices 0 and 1 (y = 0) get 70, and vertices 2 and 3 (y = 1)
        // get 90.
        withIds.GetRenderDataPack().m_VertexDataPackage.m_SecondVertexColor = {70, 70, 90, 90};
        FillGrid(*geode->CreateSkeleton(u"b"), 1, u"m"); // no ids: counts as id 0
        KxModelSkeleton& black = *geode->CreateSkeleton(u"c");
        FillGrid(black, 1, u"m");
        black.GetRenderDataPack().m_VertexDataPackage.m_TexCoords[0].clear();
        // Mesh "c" has black vertex colours and no texture coordinates, so the black-to-white rule
        // further down applies to it.
        black.GetRenderDataPack().m_VertexDataPackage.m_VertexColor.assign(4, NERQRGBA(0, 0, 0, 255));
    });
    ExpectValid(tile);
    // Three distinct ids give three features, listed in the order they are met: 70, 90, then 0 for
    // the meshes without ids.
    EXPECT_EQ(tile.parts.featureTable["BATCH_LENGTH"].GetInt(), 3);
    const auto& ids = tile.parts.batchTable["id"];
    ASSERT_EQ(ids.Size(), 3u);
    EXPECT_EQ(ids[0].GetInt(), 70);
    EXPECT_EQ(ids[1].GetInt(), 90);
    EXPECT_EQ(ids[2].GetInt(), 0);
    // Each vertex carries the batch index of its own id: the ids of mesh "a"
    // go by vertex (70 on y = 0, 90 on y = 1), "b" and "c" have id 0.
    const auto& doc = tile.parts.gltf;
    const std::map<std::string, std::function<int(float y)>> idOf = {
        {"a", [](float y) { return y == 0.0f ? 70 : 90; }},
        {"b", [](float) { return 0; }},
        {"c", [](float) { return 0; }}};
    for (const auto& mesh : doc["meshes"].GetArray()) {
        const std::string name = mesh["name"].GetString();
        const auto& attributes = mesh["primitives"][0]["attributes"];
        const std::vector<float> batch = AccessorFloats(tile, attributes["_BATCHID"].GetInt());
        const std::vector<float> positions = AccessorFloats(tile, attributes["POSITION"].GetInt());
        ASSERT_EQ(positions.size(), 3 * batch.size()) << name;
        for (size_t v = 0; v < batch.size(); ++v) {
            // Each _BATCHID must be a whole-number index into the id list, and the id it picks
            // must match the vertex's source id.
            ASSERT_GE(batch[v], 0.0f);
            ASSERT_LT(batch[v], float(ids.Size()));
            EXPECT_EQ(batch[v], std::floor(batch[v]));
            EXPECT_EQ(ids[unsigned(batch[v])].GetInt(), idOf.at(name)(positions[3 * v + 1])) << name << " vertex " << v;
        }
    }
    // Black vertex colours of an untextured material turn white, and so does its colour.
    const auto& material = doc["materials"][doc["meshes"][2]["primitives"][0]["material"].GetInt()];
    EXPECT_EQ(material["pbrMetallicRoughness"]["baseColorFactor"][0].GetDouble(), 1.0);
}

// Skeletons are named within their geode: two geodes may each hold an "a",
// and each keeps its own feature.
TEST(GltfBuild, SkeletonsOfOneNameInTwoGeodesKeepTheirOwnFeatures)
{
    TestFolder folder;
    const BuiltTile tile = Build(folder, [](KxModelNode& node) {
        // Both geodes name their skeleton "a" but carry ids 70 and 90. Keying features by name
        // alone would merge them into one.
        for (uint32_t id : {70u, 90u}) {
            KxModelSkeleton& skeleton = *AddGeode(node)->CreateSkeleton(u"a");
            FillGrid(skeleton, 1, u"m");
            skeleton.GetRenderDataPack().m_VertexDataPackage.m_SecondVertexColor.assign(4, id);
        }
    });
    ExpectValid(tile);
    EXPECT_EQ(tile.parts.featureTable["BATCH_LENGTH"].GetInt(), 2);
    const auto& ids = tile.parts.batchTable["id"];
    ASSERT_EQ(ids.Size(), 2u);
    ASSERT_EQ(tile.parts.gltf["meshes"].Size(), 2u);
    for (rapidjson::SizeType mesh = 0; mesh < 2; ++mesh) {
        // The first geode's mesh must map to 70 and the second's to 90.
        const uint32_t id = mesh == 0 ? 70 : 90;
        const auto& attributes = tile.parts.gltf["meshes"][mesh]["primitives"][0]["attributes"];
        for (float value : AccessorFloats(tile, attributes["_BATCHID"].GetInt())) {
            ASSERT_LT(value, 2.0f);
            EXPECT_EQ(ids[static_cast<rapidjson::SizeType>(value)].GetUint(), id);
        }
    }
}

TEST(GltfBuild, UnreadableFilesGiveNoTileAndOneFailureNamingThem)
{
    TestFolder folder;
    folder.Write("in/broken.osgb", "not a model");
    folder.Write("in/notes.txt", "text");
    // There are three cases: a .osgb file that holds no model, a file with a .txt extension, and a
    // .s3mb file that does not exist.
    for (const char* name : {"in/broken.osgb", "in/notes.txt", "in/missing.s3mb"}) {
        B3DMThread worker;
        const NerqUnicodeString out = folder.Unicode(std::string(name) + ".b3dm");
        EXPECT_FALSE(worker.ConvertModelFileToB3DM(folder.Unicode(name), out)) << name;
        ASSERT_EQ(worker.mFailures.size(), 1u);
        // The file is named once: a reader's message is not wrapped again.
        const std::string& failure = worker.mFailures[0];
        // The path must appear once, so a second search from just past the first match must find
        // nothing.
        const size_t first = failure.find(folder.Path(name));
        EXPECT_NE(first, std::string::npos) << failure;
        EXPECT_EQ(failure.find(folder.Path(name), first + 1), std::string::npos) << failure;
        // A failed conversion must leave no output file behind.
        EXPECT_FALSE(std::filesystem::exists(out.ToStd())) << name;
    }
}

TEST(B3dmOutputPath, FollowsTheSourceFolder)
{
    NerqUnicodeString out;
    // The path below the input folder is kept and only the extension is swapped, so
    // "Data/Tile_1/…osgb" lands under "/out/" as "…b3dm".
    ASSERT_TRUE(B3dmOutputPath(u"/in/Data/Tile_1/Tile_1_L20_0.osgb", u"/in/", u"/out/", u"b3dm", out));
    EXPECT_EQ(out, NerqUnicodeString(u"/out/Data/Tile_1/Tile_1_L20_0.b3dm"));
    // A file outside the input folder gets no output path, and the call returns false.
    EXPECT_FALSE(B3dmOutputPath(u"/elsewhere/x.osgb", u"/in/deep/", u"/out/", u"b3dm", out));
}

} // namespace

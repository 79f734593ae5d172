// glTF primitives into skeletons: each primitive keeps its own attributes,
// modes map to their kinds, strides and small integer types are decoded,
// colours are clamped, and broken accessors leave their primitive out with
// a reason instead of reading past the body.
#include "GLTFRoadSupport.h"

#include <base/NerqColor.h>
#include <fileparser/KxImageOperator.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using gltfroad::Bytes;
using gltfroad::Problems;

// Vertex v of the fixtures sits at (v, 0, 0), so the x of an output vertex
// says which input vertex it came from.
std::vector<float> Row(int count)
{
    std::vector<float> values;
    // Three floats per vertex, so Row(3) is 36 bytes; the broken-accessor cases below measure
    // their overruns against that 36.
    for (int v = 0; v < count; ++v)
        values.insert(values.end(), {float(v), 0.0f, 0.0f});
    return values;
}

struct ModeCase
{
    const char* name;
    const char* mode;                 // the primitive's "mode" member, or "" for none
    std::vector<std::uint32_t> indices;
    int indexType;                    // 5121, 5123 or 5125; 0: no indices
    KxPrimitiveType kind;
    std::vector<float> xs;            // x of the skeleton's vertices, in order; none: the file is refused
    std::vector<unsigned int> indexesAfter;  // for kinds that keep their indices
    const char* problem;
};

// Triangle kinds lay vertices out in index order (indices {3, 2, 1} give xs {3, 2, 1}), so xs
// alone checks them; line and point kinds keep all four vertices and their indices. Strip
// {0,1,2,3} gives (0,1,2),(2,1,3), the second triangle's first two swapped; fan gives
// (0,1,2),(0,2,3). Of {0,1,2,0,1,7} only the first triangle survives, the other reported.
const ModeCase kModes[] = {
    {"no mode means triangles", "", {0, 1, 2}, 5123, PT_TRIANGLE_LIST, {0, 1, 2}, {}, ""},
    {"8-bit indices", ",\"mode\":4", {3, 2, 1}, 5121, PT_TRIANGLE_LIST, {3, 2, 1}, {}, ""},
    {"32-bit indices", ",\"mode\":4", {1, 2, 3}, 5125, PT_TRIANGLE_LIST, {1, 2, 3}, {}, ""},
    {"no indices: the vertices in order", ",\"mode\":4", {}, 0, PT_TRIANGLE_LIST, {0, 1, 2}, {}, ""},
    {"strip", ",\"mode\":5", {0, 1, 2, 3}, 5123, PT_TRIANGLE_LIST, {0, 1, 2, 2, 1, 3}, {}, ""},
    {"fan", ",\"mode\":6", {0, 1, 2, 3}, 5123, PT_TRIANGLE_LIST, {0, 1, 2, 0, 2, 3}, {}, ""},
    {"an index past the vertices", ",\"mode\":4", {0, 1, 2, 0, 1, 7}, 5123, PT_TRIANGLE_LIST, {0, 1, 2}, {},
     "1 triangles name vertices that do not exist"},
    {"line loop stays a loop", ",\"mode\":2", {0, 1, 2}, 5123, PT_LINE_LOOP, {0, 1, 2, 3}, {0, 1, 2}, ""},
    {"lines", ",\"mode\":1", {0, 3}, 5123, PT_LINE_LIST, {0, 1, 2, 3}, {0, 3}, ""},
    {"points", ",\"mode\":0", {}, 0, PT_POINT_LIST, {0, 1, 2, 3}, {0, 1, 2, 3}, ""},
    {"a point past the vertices", ",\"mode\":0", {0, 9}, 5123, PT_POINT_LIST, {}, {}, "name vertices that do not exist"},
    {"a mode glTF does not have", ",\"mode\":7", {0, 1, 2}, 5123, PT_TRIANGLE_LIST, {}, {}, "unknown mode"},
};

TEST(GLTFPrimitives, ModesAndIndices)
{
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(c.name);
        testdata::GltfAssetBuilder asset;
        // Unindexed triangle cases get exactly three vertices, one triangle; every other case gets
        // four, so index 3 exists while 7 and 9 do not.
        const int positions = asset.AddFloats(Row(c.indexType == 0 && c.kind == PT_TRIANGLE_LIST ? 3 : 4), "VEC3");
        std::string primitive = "{\"attributes\":{\"POSITION\":" + std::to_string(positions) + "}" + c.mode;
        // Index type 0 leaves the "indices" member out, and an unindexed point list is expected to
        // come back indexed 0 to 3 in vertex order.
        if (c.indexType != 0)
            primitive += ",\"indices\":" + std::to_string(asset.AddIndices(c.indices, c.indexType));
        S3MBTool tool;
        KxModelNode node;
        const B3DMReadResult result =
            gltfroad::Read(tool, node, testdata::WrapB3dm(asset.Glb2(gltfroad::OneNode(primitive + "}"))));
        // A file whose only primitive is left out is refused as a whole.
        EXPECT_EQ(result.read, !c.xs.empty()) << Problems(result);
        const std::vector<gltfroad::Placed> placed = gltfroad::Skeletons(node);
        if (c.xs.empty()) {
            EXPECT_TRUE(placed.empty());
        } else {
            ASSERT_EQ(placed.size(), 1u);
            const KxModelSkeleton& skeleton = *placed[0].skeleton;
            // Each case has one primitive, so only the first index package is looked at.
            const KxIndexPackage& indices = skeleton.GetRenderDataPack().m_arrIndexPackage.at(0);
            EXPECT_EQ(indices.m_enOperationType, c.kind);
            ASSERT_EQ(skeleton.GetVertexCount(), c.xs.size());
            for (size_t i = 0; i < c.xs.size(); ++i)
                EXPECT_EQ(skeleton.GetVertex(unsigned(i)).x, c.xs[i]) << i;
            // Only line and point kinds list indices after reading; for triangle lists the vertex
            // order in xs already shows them.
            if (!c.indexesAfter.empty()) {
                EXPECT_EQ(indices.m_Indexes, c.indexesAfter);
            }
        }
        // An empty expected problem demands that no error or warning was reported at all.
        if (*c.problem)
            EXPECT_NE(Problems(result).find(c.problem), std::string::npos) << Problems(result);
        else
            EXPECT_EQ(Problems(result), "");
    }
}

// Two primitives of one mesh: the first names no normals, colours or
// material, the second names all of them. Neither takes the other's.
TEST(GLTFPrimitives, EachPrimitiveKeepsItsOwnAttributes)
{
    testdata::GltfAssetBuilder asset;
    // A 2 by 3 RGB image of one value, encoded to PNG, gives the second primitive a texture whose
    // size is checked after reading.
    const Bytes png = KxImageOperator::EncodePng([] {
        KxTextureData pixels;
        pixels.m_nWidth = 2;
        pixels.m_nHeight = 3;
        pixels.m_enFormat = PF_RGB8;
        pixels.m_Pixels.assign(2 * 3 * 3, 200);
        return pixels;
    }());
    // The first primitive has its own plain positions, so nothing it reads comes from the
    // interleaved view the second uses.
    const int first = asset.AddFloats(Row(3), "VEC3");
    // Positions and normals interleaved in one view, 24 bytes a vertex.
    const int interleaved = asset.AddView(testdata::FloatBytes({0, 5, 0, 0, 0, 1, 1, 5, 0, 0, 0, 1, 2, 5, 0, 0, 0, 1}), 24);
    // Both accessors walk the same 24-byte stride, normals starting 12 bytes in; the m_Vertices
    // and m_Normals checks below show the stride was followed.
    const int positions = asset.AddAccessor(interleaved, 5126, 3, "VEC3", 0);
    const int normals = asset.AddAccessor(interleaved, 5126, 3, "VEC3", 12);
    // Colours as normalized bytes with alpha, and as floats beyond [0, 1].
    const int byteColors = asset.AddAccessor(asset.AddView({10, 20, 30, 40, 50, 60, 70, 80, 255, 0, 128, 1}), 5121, 3,
                                             "VEC4", 0, true);
    // Float colours clamp to [0, 1] before scaling: 1.5 becomes 255, -0.5 becomes 0 and 0.5
    // becomes 128; being VEC3, each takes alpha 255.
    const int floatColors = asset.AddFloats({1.5f, -0.5f, 0.5f, 0, 0, 0, 1, 1, 1}, "VEC3");
    const int uvs = asset.AddFloats({0, 0, 1, 0, 1, 1}, "VEC2");
    const int material = asset.AddTexturedMaterial(png, "image/png");
    const std::string primitives =
        "{\"attributes\":{\"POSITION\":" + std::to_string(first) + ",\"COLOR_0\":" + std::to_string(byteColors) +
        "}},{\"attributes\":{\"POSITION\":" + std::to_string(positions) + ",\"NORMAL\":" + std::to_string(normals) +
        ",\"COLOR_0\":" + std::to_string(floatColors) + ",\"TEXCOORD_0\":" + std::to_string(uvs) +
        "},\"material\":" + std::to_string(material) + "}";
    const std::string members =
        "\"meshes\":[{\"primitives\":[" + primitives + "]}],\"nodes\":[{\"mesh\":0}],\"scene\":0,\"scenes\":[{\"nodes\":[0]}]";
    S3MBTool tool;
    KxModelNode node;
    const B3DMReadResult result = gltfroad::Read(tool, node, testdata::WrapB3dm(asset.Glb2(members)));
    ASSERT_TRUE(result.read);
    EXPECT_EQ(Problems(result), "");
    const std::vector<gltfroad::Placed> placed = gltfroad::Skeletons(node);
    ASSERT_EQ(placed.size(), 2u);
    // The second primitive's material and texture are also looked up in this pack, so both
    // primitives must land in the same geode.
    const KxModelEMapPack& pack = placed[0].geode->GetEMapPack();

    const KxVertexDataPackage& plain = placed[0].skeleton->GetRenderDataPack().m_VertexDataPackage;
    EXPECT_EQ(plain.GetNormalCount(), 0u);
    EXPECT_EQ(plain.GetTexCoordCount(0), 0u);
    // Normalized VEC4 bytes pass through unchanged, alpha included, even an alpha of 1.
    EXPECT_EQ(plain.m_VertexColor, (std::vector<unsigned int>{NERQRGBA(10, 20, 30, 40), NERQRGBA(50, 60, 70, 80),
                                                             NERQRGBA(255, 0, 128, 1)}));
    // A primitive that names no material gets the name matdefault.
    EXPECT_EQ(placed[0].skeleton->GetMaterialName(), NerqUnicodeString("matdefault"));

    const KxVertexDataPackage& full = placed[1].skeleton->GetRenderDataPack().m_VertexDataPackage;
    EXPECT_EQ(full.m_Vertices, (std::vector<float>{0, 5, 0, 1, 5, 0, 2, 5, 0}));
    EXPECT_EQ(full.m_Normals, (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(full.m_VertexColor, (std::vector<unsigned int>{NERQRGBA(255, 0, 128, 255), NERQRGBA(0, 0, 0, 255),
                                                            NERQRGBA(255, 255, 255, 255)}));
    EXPECT_EQ(full.GetTexCoordCount(0), 3u);
    // The texture is reached by name: the skeleton's material name, then that material's texture
    // names, then the pack's texture map.
    const NerqUnicodeString materialName = placed[1].skeleton->GetMaterialName();
    ASSERT_EQ(pack.m_mapMaterial.count(materialName), 1u);
    const std::vector<NerqUnicodeString> textureNames = pack.m_mapMaterial.at(materialName)->GetTextureNames();
    ASSERT_EQ(textureNames.size(), 1u);
    ASSERT_EQ(pack.m_mapTexture.count(textureNames[0]), 1u);
    const KxTextureData* pixels = pack.m_mapTexture.at(textureNames[0])->GetTextureData();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->m_nWidth, 2u);
    EXPECT_EQ(pixels->m_nHeight, 3u);
}

struct BrokenCase
{
    const char* name;
    std::function<int(testdata::GltfAssetBuilder&)> positions;  // adds the broken positions accessor
    const char* problem;
};

// Against the 36-byte Row(3) view: 4 VEC3 floats need 48 bytes; offset 40 starts past the end; a
// stride of 8 is shorter than a 12-byte element; a stride of 16 puts the last element at bytes 32
// to 44.
const BrokenCase kBroken[] = {
    {"count past its view",
     [](testdata::GltfAssetBuilder& a) { return a.AddAccessor(a.AddView(testdata::FloatBytes(Row(3))), 5126, 4, "VEC3"); },
     "reaches past its 36-byte buffer view"},
    {"offset past its view",
     [](testdata::GltfAssetBuilder& a) { return a.AddAccessor(a.AddView(testdata::FloatBytes(Row(3))), 5126, 3, "VEC3", 40); },
     "reaches past"},
    {"view past the body",
     [](testdata::GltfAssetBuilder& a) {
         // The first view gives the body its 36 bytes; the raw view then starts 16 bytes in and
         // claims 4000000000.
         a.AddView(testdata::FloatBytes(Row(3)));
         return a.AddAccessor(a.AddRawView(R"({"buffer":0,"byteOffset":16,"byteLength":4000000000})"), 5126, 3, "VEC3");
     },
     "reaches past the"},
    {"stride shorter than an element",
     [](testdata::GltfAssetBuilder& a) { return a.AddAccessor(a.AddView(testdata::FloatBytes(Row(3)), 8), 5126, 3, "VEC3"); },
     "byteStride 8 is shorter"},
    {"stride pushing the last element out",
     [](testdata::GltfAssetBuilder& a) { return a.AddAccessor(a.AddView(testdata::FloatBytes(Row(3)), 16), 5126, 3, "VEC3"); },
     "reaches past"},
    {"no such accessor", [](testdata::GltfAssetBuilder&) { return 40; }, "accessor 40 does not exist"},
    {"no such view", [](testdata::GltfAssetBuilder& a) { return a.AddAccessor(12, 5126, 3, "VEC3"); },
     "no buffer view in the glb's body"},
    {"a view of another buffer",
     [](testdata::GltfAssetBuilder& a) {
         // A view naming buffer 1 is treated as having no view in the glb's body.
         return a.AddAccessor(a.AddRawView(R"({"buffer":1,"byteOffset":0,"byteLength":36})"), 5126, 3, "VEC3");
     },
     "no buffer view in the glb's body"},
    {"a count beyond 32 bits",
     [](testdata::GltfAssetBuilder& a) {
         a.AddView(testdata::FloatBytes(Row(3)));
         // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly and a 32-bit count
         // cannot hold at all.
         return a.AddRawAccessor(R"({"bufferView":0,"componentType":5126,"count":9007199254740993,"type":"VEC3"})");
     },
     "lacks a valid count"},
    {"a type that is a number",
     [](testdata::GltfAssetBuilder& a) {
         a.AddView(testdata::FloatBytes(Row(3)));
         // A type given as a number is reported under the same message as a bad count.
         return a.AddRawAccessor(R"({"bufferView":0,"componentType":5126,"count":3,"type":3})");
     },
     "lacks a valid count"},
    {"positions as a matrix",
     [](testdata::GltfAssetBuilder& a) { return a.AddAccessor(a.AddView(testdata::FloatBytes(Row(3))), 5126, 1, "MAT3"); },
     "of type MAT3 is not read"},
};

TEST(GLTFPrimitives, BrokenAccessorsLeaveTheirPrimitiveOut)
{
    for (const BrokenCase& c : kBroken) {
        SCOPED_TRACE(c.name);
        testdata::GltfAssetBuilder asset;
        // The broken accessor is built first and the good one after, whatever indices the case
        // itself used up.
        const int broken = c.positions(asset);
        const int good = asset.AddFloats(Row(3), "VEC3");
        const std::string members =
            "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(broken) +
            "}},{\"attributes\":{\"POSITION\":" + std::to_string(good) +
            "}}]}],\"nodes\":[{\"mesh\":0}],\"scene\":0,\"scenes\":[{\"nodes\":[0]}]";
        S3MBTool tool;
        KxModelNode node;
        const B3DMReadResult result = gltfroad::Read(tool, node, testdata::WrapB3dm(asset.Glb2(members)));
        // Unlike a file whose only primitive fails, this one is still read because one primitive
        // survives.
        ASSERT_TRUE(result.read);
        EXPECT_EQ(gltfroad::Skeletons(node).size(), 1u) << "the good primitive stays";
        EXPECT_NE(Problems(result).find(c.problem), std::string::npos) << Problems(result);
    }
}

} // namespace

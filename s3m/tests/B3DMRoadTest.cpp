// Whole b3dm files through both roads: the container's RTC centre in both
// of its forms, refusals with a reason, textures shared and decoded from
// memory, child links, level-of-detail distances, names that do not change
// from one run to the next, and no file left behind.
#include "ContentFixtures.h"
#include "GLTFRoadSupport.h"

#include <fileparser/KxImageOperator.h>
#include <math/KxMathEngine.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using gltfroad::Bytes;
using gltfroad::Png;
using gltfroad::Problems;

// The top-level members naming one extension as used, and as required too.
std::string Extensions(const std::string& name, bool required)
{
    return ",\"extensionsUsed\":[\"" + name + "\"]" + (required ? ",\"extensionsRequired\":[\"" + name + "\"]" : "");
}

// One triangle at (0,0,0), (1,0,0), (0,1,0) shown by node 0; `members` are
// more top-level glTF members, each with a leading comma.
Bytes Triangle(const std::string& featureJson = "", const Bytes& featureBinary = Bytes(),
               const std::string& members = "")
{
    testdata::GltfAssetBuilder asset;
    const int positions = asset.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    return testdata::WrapB3dm(
        asset.Glb2(gltfroad::OneNode("{\"attributes\":{\"POSITION\":" + std::to_string(positions) + "}}") + members),
        featureJson, featureBinary);
}

TEST(B3DMRoad, RefusesWhatItCannotReadWithAReason)
{
    const Bytes v2 = Triangle();
    const double rtc[3] = {0, 0, 0};
    const Bytes v1 = testdata::MakeGltf1B3dm(Png(1, 1), rtc);
    struct Case
    {
        const char* name;
        Bytes bytes;
        int road;
        const char* reason;
    } cases[] = {
        {"glTF 1.0 on the 2.0 road", v1, 2, "holds glTF 1.0; this conversion reads glTF 2.0"},
        {"glTF 2.0 on the 1.0 road", v2, 1, "holds glTF 2.0; this conversion reads glTF 1.0"},
        {"cut short", Bytes(v2.begin(), v2.end() - 9), 2, "exceeds"},
        {"glTF JSON that does not parse",
         testdata::WrapB3dm(testdata::WrapGlb2("{\"asset\":", {})), 2, "JSON does not parse"},
        {"glTF JSON that is an array", testdata::WrapB3dm(testdata::WrapGlb2("[1]", {})), 2, "not an object"},
        {"Draco geometry required", Triangle("", {}, Extensions("KHR_draco_mesh_compression", true)), 2,
         "needs the glTF extension KHR_draco_mesh_compression"},
        {"quantized geometry required", Triangle("", {}, Extensions("KHR_mesh_quantization", true)), 2,
         "needs the glTF extension KHR_mesh_quantization"},
        {"texture transforms required", Triangle("", {}, Extensions("KHR_texture_transform", true)), 2,
         "needs the glTF extension KHR_texture_transform"},
        {"an unknown extension required", Triangle("", {}, Extensions("EXT_made_up", true)), 2,
         "needs the glTF extension EXT_made_up"},
        {"geometry in a .bin file beside the tile", contentfixture::TriangleInOuterBuffer("tile.bin"), 2,
         "buffer 0 is the external file \"tile.bin\"; buffers outside the glb are not read"},
        {"geometry in a data URI",
         contentfixture::TriangleInOuterBuffer("data:application/octet-stream;base64,AAAA"), 2,
         "buffer 0 is a data URI; buffers outside the glb are not read"},
        {"glTF 1.0 geometry in a .bin file",
         testdata::WrapB3dm(testdata::WrapGlb1(
             "{\"extensionsUsed\":[\"KHR_binary_glTF\"],\"buffers\":{\"binary_glTF\":{\"byteLength\":0},"
             "\"geometry\":{\"uri\":\"geometry.bin\",\"byteLength\":36}}}",
             {})),
         1, "buffer \"geometry\" is the external file \"geometry.bin\""},
        {"every primitive left out",
         testdata::WrapB3dm(testdata::GltfAssetBuilder().Glb2(
             gltfroad::OneNode("{\"attributes\":{\"POSITION\":7}},{\"attributes\":{\"POSITION\":8}}"))),
         2, "none of its 2 primitives can be read"},
        {"glTF 1.0 quantized attributes",
         testdata::WrapB3dm(testdata::WrapGlb1(
             "{\"extensionsUsed\":[\"KHR_binary_glTF\",\"WEB3D_quantized_attributes\"]}", {})),
         1, "needs the glTF extension WEB3D_quantized_attributes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S3MBTool tool;
        KxModelNode node;
        const B3DMReadResult result = gltfroad::Read(tool, node, c.bytes, c.road);
        EXPECT_FALSE(result.read);
        EXPECT_EQ(Problems(result).rfind("tile.b3dm: ", 0), 0u) << Problems(result);
        EXPECT_NE(Problems(result).find(c.reason), std::string::npos) << Problems(result);
        EXPECT_EQ(node.GetPagedLOD(0)->GetPagedPatchCount(), 0) << "nothing added";
    }
}

// Extensions that only shade differently are read even when required; one
// merely used is read without its data (a glTF 2.0 file must then still
// read correctly), and the warning names it.
TEST(B3DMRoad, ExtensionsThatCanBeDoneWithoutAreReadWithAWarning)
{
    const struct
    {
        const char* name;
        bool required;
    } cases[] = {
        {"KHR_materials_unlit", true}, {"KHR_texture_transform", false}, {"KHR_draco_mesh_compression", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S3MBTool tool;
        KxModelNode node;
        const B3DMReadResult result = gltfroad::Read(tool, node, Triangle("", {}, Extensions(c.name, c.required)));
        ASSERT_TRUE(result.read) << Problems(result);
        EXPECT_EQ(gltfroad::Skeletons(node).size(), 1u);
        EXPECT_NE(Problems(result).find(std::string("uses the glTF extension ") + c.name), std::string::npos)
            << Problems(result);
    }
}

// b3dm files of early writers, with a batch table after their short
// header: read, and the result names the legacy form.
TEST(B3DMRoad, LegacyHeadersAreReadAndNamed)
{
    const Bytes glb = contentfixture::TriangleGlb({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const struct
    {
        int headerLength;
        Bytes bytes;
    } cases[] = {
        {20, testdata::WrapLegacyB3dm(20, glb, 1, "{\"name\":[\"roof\"]}")},
        {24, testdata::WrapLegacyB3dm(24, glb, 1, "{\"name\":[\"roof\"]}", Bytes(8, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headerLength);
        S3MBTool tool;
        KxModelNode node;
        const B3DMReadResult result = gltfroad::Read(tool, node, c.bytes);
        ASSERT_TRUE(result.read) << Problems(result);
        EXPECT_EQ(gltfroad::Skeletons(node).size(), 1u);
        EXPECT_EQ(Problems(result), "tile.b3dm: b3dm has the legacy " + std::to_string(c.headerLength) +
                                        "-byte header of early 3D Tiles writers; read as such\n");
    }
}

// Earth-centred numbers that 32-bit floats hold exactly, so that the binary
// form of RTC_CENTER carries them unchanged.
constexpr double kCentre[3] = {1215000, -4736000, 4081600};

// With NEU, the glTF origin sits at RTC_CENTER; with the insert position
// there, it comes out at the local origin, whichever form the centre takes.
TEST(B3DMRoad, RtcCenterInBothFormsPlacesTheContent)
{
    const Bytes binary = testdata::FloatBytes({float(kCentre[0]), float(kCentre[1]), float(kCentre[2])});
    const struct
    {
        const char* name;
        Bytes b3dm;
    } cases[] = {
        {"array", Triangle("{\"RTC_CENTER\":[1215000,-4736000,4081600]}")},
        {"binary reference", Triangle("{\"BATCH_LENGTH\":0,\"RTC_CENTER\":{\"byteOffset\":0}}", binary)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S3MBTool tool;
        tool.mNEU = true;
        tool.mPosition = gltfroad::GeodeticByProj(kCentre);
        KxModelNode node;
        const B3DMReadResult result = gltfroad::Read(tool, node, c.b3dm);
        ASSERT_TRUE(result.read) << Problems(result);
        const KxVector3d origin = gltfroad::Skeletons(node).at(0).skeleton->GetVertex(0);
        EXPECT_NEAR(origin.x, 0, 1e-3);
        EXPECT_NEAR(origin.y, 0, 1e-3);
        EXPECT_NEAR(origin.z, 0, 1e-3);
    }
}

// The content's own tile transform applies before its parents', the root's
// last: a quarter turn in the child tile, then the root's move to the
// centre. The other way round the turn would swing the whole tile about the
// Earth's axis, thousands of kilometres away.
TEST(B3DMRoad, TileTransformsApplyOwnTileFirstRootLast)
{
    auto* root = new GLTFTreeNode;
    root->transform = KxMatrix4d::Translation(kCentre[0], kCentre[1], kCentre[2]);
    auto* child = new GLTFTreeNode;
    child->name = "/in/tile.b3dm";
    child->transform = KxMatrix4d::RotationXYZ(0, 0, 1.5707963267948966);  // (1,0,0) becomes (0,1,0)
    root->children.Add(child);
    S3MBTool tool;
    tool.mRootTiles.push_back(root);
    tool.mNEU = true;
    const NerqPoint3D place = gltfroad::GeodeticByProj(kCentre);
    tool.mPosition = place;
    KxModelNode node;
    const B3DMReadResult result = gltfroad::Read(tool, node, Triangle());
    ASSERT_TRUE(result.read) << Problems(result);
    const KxModelSkeleton& skeleton = *gltfroad::Skeletons(node).at(0).skeleton;
    // glTF (1,0,0) stays (1,0,0) through the up turn, then turns to (0,1,0).
    const KxVector3d moved = skeleton.GetVertex(1);
    const KxVector3d want = gltfroad::Enu(place, KxVector3d(0, 1, 0));
    EXPECT_NEAR(moved.x, want.x, 1e-2);
    EXPECT_NEAR(moved.y, want.y, 1e-2);
    EXPECT_NEAR(moved.z, want.z, 1e-2);
}

// Primitives whose materials lead to one image share one texture, which
// keeps the embedded file; an image that does not decode gives the default
// material.
TEST(B3DMRoad, PrimitivesShowingOneImageShareOneTexture)
{
    testdata::GltfAssetBuilder asset;
    const int positions = asset.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    const int uvs = asset.AddFloats({0, 0, 1, 0, 0, 1}, "VEC2");
    const Bytes png = Png(4, 2);
    const int image = asset.AddTexturedMaterial(png, "image/png");
    // A PNG whose header is whole but whose pixels are cut off.
    const int broken = asset.AddTexturedMaterial(Bytes(png.begin(), png.end() - 16), "image/png");
    // Material 2 is a second material on the first image's texture.
    auto primitive = [&](int material) {
        return "{\"attributes\":{\"POSITION\":" + std::to_string(positions) + ",\"TEXCOORD_0\":" +
               std::to_string(uvs) + "},\"material\":" + std::to_string(material) + "}";
    };
    std::string json = asset.Json2("\"meshes\":[{\"primitives\":[" + primitive(image) + "," + primitive(2) + "," +
                                   primitive(broken) + "]}],\"nodes\":[{\"mesh\":0}],\"scene\":0,\"scenes\":[{\"nodes\":[0]}]");
    // The materials array holds objects only, so its first ']' closes it.
    json.insert(json.find(']', json.find("\"materials\":[")),
                ",{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}");
    testdata::TempFolder output;
    S3MBTool tool;
    KxModelNode node;
    const B3DMReadResult result = gltfroad::Read(tool, node, testdata::WrapB3dm(testdata::WrapGlb2(json, asset.body)), 2,
                                                 true, output.path + "/");
    ASSERT_TRUE(result.read) << Problems(result);
    EXPECT_NE(Problems(result).find("does not decode; the default material is used"), std::string::npos);
    EXPECT_TRUE(tool.mHasTextures);

    const std::vector<gltfroad::Placed> placed = gltfroad::Skeletons(node);
    ASSERT_EQ(placed.size(), 3u);
    const KxModelEMapPack& pack = placed[0].geode->GetEMapPack();
    ASSERT_EQ(pack.m_mapTexture.size(), 1u) << "one texture for two primitives, none for the broken image";
    const KxTextureData* pixels = pack.m_mapTexture.begin()->second->GetTextureData();
    EXPECT_EQ(pixels->m_nWidth, 4u);
    EXPECT_EQ(pixels->m_nHeight, 2u);
    // The PNG stays the file it came as, byte for byte.
    EXPECT_TRUE(pixels->IsEncoded());
    EXPECT_EQ(pixels->m_Encoded, png);
    std::vector<NerqUnicodeString> materials;
    for (const gltfroad::Placed& p : placed)
        materials.push_back(p.skeleton->GetMaterialName());
    EXPECT_NE(materials[0], materials[1]);
    EXPECT_EQ(pack.m_mapMaterial.at(materials[0])->GetTextureNames(), pack.m_mapMaterial.at(materials[1])->GetTextureNames());
    EXPECT_EQ(materials[2], NerqUnicodeString("matdefault"));
    // Decoded in memory: nothing is written to the tile's folder.
    EXPECT_TRUE(std::filesystem::is_empty(output.path));
}

TEST(B3DMRoad, ChildContentLinksTheChildFile)
{
    S3MBTool tool;
    tool.mExtension = "s3mb";
    KxModelNode node;
    const B3DMReadResult result = gltfroad::Read(tool, node, Triangle(), 2, false);
    ASSERT_TRUE(result.read);
    KxModelPagedPatch* patch = node.GetPagedLOD(0)->GetPagedPatch(0);
    EXPECT_EQ(patch->GetFileName(), NerqUnicodeString("tile.s3mb"));
    ASSERT_EQ(patch->GetChildren().size(), 1u);
    EXPECT_EQ(patch->GetChildren()[0]->GetFileName(), NerqUnicodeString("tile.s3mb"));
    EXPECT_EQ(node.GetDataPatcheCount(-1), 0);
}

// Distance: the sphere's radius times 2^(level + 1), at most 1024; or the
// tile's geometric error when switching by distance.
TEST(B3DMRoad, LevelOfDetailDistance)
{
    const struct
    {
        float width;  // the triangle spans (0,0,0) to (width,0,0): radius width / 2
        std::uint32_t level;
        bool byDistance;
        float distance;
    } cases[] = {{200, 0, false, 200}, {512, 1, false, 1024}, {600, 1, false, 1024}, {200, 40, false, 1024},
                 {200, 3, true, 37.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        testdata::GltfAssetBuilder asset;
        const int positions = asset.AddFloats({0, 0, 0, c.width, 0, 0, 0, 0, 0}, "VEC3");
        GLTFTreeNode tile;
        tile.level = c.level;
        tile.geometricError = 37.5;
        S3MBTool tool;
        tool.mCurrentTile = &tile;
        tool.mDistanceSwitchMode = c.byDistance;
        KxModelNode node;
        gltfroad::Read(tool, node, testdata::WrapB3dm(asset.Glb2(gltfroad::OneNode(
                                       "{\"attributes\":{\"POSITION\":" + std::to_string(positions) + "}}"))));
        EXPECT_EQ(node.GetPagedLOD(0)->GetPagedPatch(0)->GetLODDistance(), c.distance);
        EXPECT_EQ(node.GetPagedLOD(0)->GetRangeMode(), c.byDistance ? RM_DISTANCE_FROM_EYE_POINT : RM_PIXEL_SIZE_ON_SCREEN);
    }
}

TEST(B3DMRoad, SameInputGivesTheSameNames)
{
    const double rtc[3] = {kCentre[0], kCentre[1], kCentre[2]};
    const Bytes b3dm = testdata::MakeGltf1B3dm(Png(2, 2), rtc);
    std::vector<NerqUnicodeString> names[2];
    for (auto& run : names) {
        S3MBTool tool;
        KxModelNode node;
        ASSERT_TRUE(gltfroad::Read(tool, node, b3dm, 1).read);
        ASSERT_TRUE(gltfroad::Read(tool, node, b3dm, 1).read);
        for (KxModelGeode* geode : node.GetPagedLOD(0)->GetGeodes())
            for (const NerqUnicodeString& name : geode->GetEntityNames(false))
                run.push_back(name);
    }
    EXPECT_EQ(names[0], names[1]);
    // Two reads into one node never share a name for different entities.
    ASSERT_EQ(names[0].size(), 12u);
    EXPECT_NE(names[0][0], names[0][6]);
}

// Every prefix of a file and every changed header byte: refused or read,
// never a read past the bytes (ASan watches this test).
TEST(B3DMRoad, DamagedFilesAreSafe)
{
    const double rtc[3] = {0, 0, 0};
    for (const Bytes& whole : {Triangle(), testdata::MakeGltf1B3dm(Png(1, 1), rtc)}) {
        for (size_t n = 0; n < whole.size(); n += 7) {
            const Bytes prefix(whole.begin(), whole.begin() + n);
            for (int road : {1, 2}) {
                S3MBTool tool;
                KxModelNode node;
                EXPECT_FALSE(gltfroad::Read(tool, node, prefix, road).read);
            }
        }
        for (size_t at = 0; at < 64; ++at) {
            Bytes changed = whole;
            changed[at] ^= 0xA5;
            S3MBTool tool;
            KxModelNode node;
            gltfroad::Read(tool, node, changed, 1);
            gltfroad::Read(tool, node, changed, 2);
        }
    }
}

} // namespace

// glTF 1.0 tiles (KHR_binary_glTF) as older converters wrote them: the
// default scene's two roots, the Y_UP node whose matrix gives way to the
// up turn, CESIUM_RTC in place of the feature table's centre, 16-bit
// indices and an embedded PNG; vertices and normals land in the local frame
// where hand-worked east-north-up axes say.
#include "GLTFRoadSupport.h"
#include "TilesetFixtures.h"

#include <fileparser/KxImageOperator.h>
#include <gltf/TileReaders.h>

#include <testdata/ContainerSummary.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using gltfroad::Bytes;

constexpr double kOlderTileCentre[3] = {-2177000.0, 4388000.0, 4070000.0};

Bytes Png()
{
    KxTextureData pixels;
    pixels.m_nWidth = 3;
    pixels.m_nHeight = 5;
    pixels.m_enFormat = PF_RGB8;
    pixels.m_Pixels.assign(3 * 5 * 3, 77);
    return KxImageOperator::EncodePng(pixels);
}

void ExpectNear(const KxVector3d& got, const KxVector3d& want, double tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

struct V1Case
{
    const char* name;
    bool featureCentre;  // the feature table names another RTC_CENTER, which CESIUM_RTC replaces
};

TEST(GLTFV1Road, OlderTilesLandInTheLocalFrame)
{
    const Bytes fixture = testdata::MakeGltf1B3dm(Png(), kOlderTileCentre);
    const GLTF::B3DMContent inner = GLTF::readB3DM(GLTF::ByteSpan(fixture.data(), fixture.size()));
    const Bytes glb(inner.glb.data, inner.glb.data + inner.glb.size);
    for (const V1Case& c : {V1Case{"CESIUM_RTC alone", false}, V1Case{"CESIUM_RTC over RTC_CENTER", true}}) {
        SCOPED_TRACE(c.name);
        const Bytes b3dm = c.featureCentre ? testdata::WrapB3dm(glb, "{\"RTC_CENTER\":[10,20,30]}") : fixture;
        S3MBTool tool;
        tool.mUpAxis = 2;  // left over from an earlier file; never carried over
        const NerqPoint3D place = gltfroad::GeodeticByProj(kOlderTileCentre);
        tool.mPosition = place;
        KxModelNode node;
        const B3DMReadResult result = gltfroad::Read(tool, node, b3dm, 1);
        ASSERT_TRUE(result.read) << gltfroad::Lines(result.report.errors);
        EXPECT_TRUE(result.report.ok()) << gltfroad::Lines(result.report.errors);
        EXPECT_EQ(tool.mUpAxis, 1);

        const std::vector<gltfroad::Placed> placed = gltfroad::Skeletons(node);
        ASSERT_EQ(placed.size(), 2u) << "one geode per root of the default scene";
        for (const gltfroad::Placed& p : placed) {
            EXPECT_EQ(p.geode->GetPosition(), KxMatrix4d());
            ASSERT_EQ(p.skeleton->GetVertexCount(), 6u) << "two triangles of 16-bit indices, unshared";
            const KxIndexPackage& indices = p.skeleton->GetRenderDataPack().m_arrIndexPackage.at(0);
            EXPECT_EQ(indices.m_enIndexType, IT_16BIT);
        }
        // The triangles (0,1,2), (0,2,3) unshared: output vertex 0 is glTF
        // vertex 0 at (0,0,0), output vertex 5 is glTF vertex 3 at (0,1,0),
        // 1 metre up in Y-up content: along Earth's axis after the turn.
        const KxModelSkeleton& upright = *placed[0].skeleton;
        ExpectNear(upright.GetVertex(0), KxVector3d(0, 0, 0), 1e-3);
        ExpectNear(upright.GetVertex(5), gltfroad::Enu(place, KxVector3d(0, 0, 1)), 1e-2);
        // The second root moves 100 metres along glTF x, which stays Earth's x.
        ExpectNear(placed[1].skeleton->GetVertex(0), gltfroad::Enu(place, KxVector3d(100, 0, 0)), 0.5);
        // Normals (0, 0, 1) turn with the content: to Earth's −y.
        const std::vector<float>& normals = upright.GetRenderDataPack().m_VertexDataPackage.m_Normals;
        ASSERT_EQ(normals.size(), 18u);
        ExpectNear(KxVector3d(normals[0], normals[1], normals[2]), gltfroad::Enu(place, KxVector3d(0, -1, 0)), 1e-2);

        const KxModelEMapPack& pack = placed[0].geode->GetEMapPack();
        ASSERT_EQ(pack.m_mapTexture.size(), 1u);
        EXPECT_EQ(pack.m_mapTexture.begin()->second->GetTextureData()->m_nWidth, 3u);
        EXPECT_EQ(pack.m_mapTexture.begin()->second->GetTextureData()->m_nHeight, 5u);
    }
}

} // namespace

namespace {

// One mesh "m" of one triangle at CESIUM_RTC; positions (0,0,0), (1,0,0),
// (0,1,0) packed, or interleaved with normals through the accessor's own
// byteStride.
Bytes SceneAsset(const std::string& members, bool interleaved)
{
    testdata::GltfAssetBuilder asset;
    int positions = 0;
    if (interleaved) {
        asset.AddView(testdata::FloatBytes({0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1}));
        positions = asset.AddRawAccessor(
            R"({"bufferView":"bufferView_0","byteOffset":0,"byteStride":24,"componentType":5126,"count":3,"type":"VEC3"})");
    } else {
        positions = asset.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    }
    const std::string mesh = "\"meshes\":{\"m\":{\"primitives\":[{\"attributes\":{\"POSITION\":\"accessor_" +
                             std::to_string(positions) + "\"}}]}}";
    const std::string rtc = "\"extensions\":{\"CESIUM_RTC\":{\"center\":[" + std::to_string(kOlderTileCentre[0]) + "," +
                            std::to_string(kOlderTileCentre[1]) + "," + std::to_string(kOlderTileCentre[2]) + "]}}";
    return testdata::WrapB3dm(testdata::WrapGlb1(asset.Json1(mesh + "," + rtc + "," + members), asset.body));
}

TEST(GLTFV1Road, ScenesNodesAndStrides)
{
    const struct
    {
        const char* name;
        std::string members;
        bool interleaved;
        size_t geodes;
        const char* problem;
    } cases[] = {
        {"two roots", R"("nodes":{"a":{"meshes":["m"]},"b":{"meshes":["m"]}},"scene":"s","scenes":{"s":{"nodes":["a","b"]}})",
         false, 2, ""},
        {"a root that is not there", R"("nodes":{"a":{"meshes":["m"]}},"scene":"s","scenes":{"s":{"nodes":["a","ghost"]}})",
         false, 1, "node \"ghost\" does not exist"},
        {"no default scene", R"("nodes":{"a":{"meshes":["m"]}},"scenes":{"s":{"nodes":["a"]}})", false, 0,
         "names no default scene"},
        {"a cycle of children",
         R"("nodes":{"a":{"children":["b"],"meshes":["m"]},"b":{"children":["a"]}},"scene":"s","scenes":{"s":{"nodes":["a"]}})",
         false, 1, "node \"a\" is reached twice"},
        {"children that are not ids", R"("nodes":{"a":{"children":[3],"meshes":["m"]}},"scene":"s","scenes":{"s":{"nodes":["a"]}})",
         false, 1, "not an id"},
        {"a stride on the accessor", R"("nodes":{"a":{"meshes":["m"]}},"scene":"s","scenes":{"s":{"nodes":["a"]}})", true, 1,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S3MBTool tool;
        const NerqPoint3D place = gltfroad::GeodeticByProj(kOlderTileCentre);
        tool.mPosition = place;
        KxModelNode node;
        const B3DMReadResult result = gltfroad::Read(tool, node, SceneAsset(c.members, c.interleaved), 1);
        // Content that shows no geometry is refused, adding nothing, rather
        // than read as an empty tile.
        EXPECT_EQ(result.read, c.geodes > 0) << gltfroad::Lines(result.report.errors);
        const std::vector<gltfroad::Placed> placed = gltfroad::Skeletons(node);
        EXPECT_EQ(placed.size(), c.geodes);
        EXPECT_EQ(node.GetPagedLOD(0)->GetPagedPatchCount(), c.geodes > 0 ? 1 : 0);
        for (const gltfroad::Placed& p : placed) {
            ASSERT_EQ(p.skeleton->GetVertexCount(), 3u);
            // Vertex 1 is (1,0,0) whether packed or interleaved with normals.
            ExpectNear(p.skeleton->GetVertex(1), gltfroad::Enu(place, KxVector3d(1, 0, 0)), 1e-2);
        }
        const std::string problems = gltfroad::Lines(result.report.errors) + gltfroad::Lines(result.report.warnings);
        if (*c.problem)
            EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
        else
            EXPECT_EQ(problems, "");
    }
}

} // namespace

namespace {

// A tileset of older tiles converted the way the data-conversion dialog does
// it: a 300 m ground square at (-150, 10) inserted at that same place must lie
// on the local frame's ground around its origin, in every file the profile
// reaches. The tile's up node is known by its id alone, as glTF 1.0 names
// nodes: its turn must not come on top of the reader's own.
TEST(GLTFV1Road, GroundTilesetLandsAtTheInsertPosition)
{
    testdata::TempFolder temp;
    const double lon = -150.0, lat = 10.0;
    const Bytes tile = testdata::MakeGltf1GroundB3dm(Png(), lon, lat, 150.0);
    tilesetfixture::WriteFile(temp.path + "/in/root.b3dm", tile);
    tilesetfixture::WriteFile(temp.path + "/in/child.b3dm", tile);
    // Older tilesets name their content "url"; the bounding spheres sit on
    // the square.
    const std::string sphere = "\"boundingVolume\":{\"sphere\":[-5440261.45,-3140936.41,1100248.55,";
    tilesetfixture::WriteFile(temp.path + "/in/tileset.json",
                              "{\"asset\":{\"version\":\"0.0\"},\"geometricError\":200,\"root\":{" + sphere +
                                  "400]},\"geometricError\":100,\"refine\":\"add\",\"content\":{\"url\":\"root.b3dm\"},"
                                  "\"children\":[{" + sphere + "200]},\"geometricError\":0,\"content\":{\"url\":\"child.b3dm\"}}]}}");
    S3MBTool tool;
    const ConversionResult result = tool.ConvertTilesetV1ToS3MB(outputchecks::U(temp.path + "/in/tileset.json"),
                                                                outputchecks::U(temp.path + "/out/"),
                                                                NerqPoint3D(lon, lat, 0.0), false);
    ASSERT_TRUE(result.ok) << gltfroad::Lines(result.failures);

    // Corners south-west, south-east, north-east, north-west, in east-north-up
    // metres; the triangles (0,1,2), (0,2,3) come out unshared.
    const KxVector3d corners[4] = {{-150, -150, 0}, {150, -150, 0}, {150, 150, 0}, {-150, 150, 0}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    std::size_t squares = 0;
    for (const std::string& file : outputchecks::CheckLinks(result.profilePath)) {
        SCOPED_TRACE(file);
        testdata::ContainerSummary summary;
        std::string error;
        ASSERT_TRUE(testdata::ReadContainerSummary(file, summary, error)) << error;
        for (const testdata::ContainerSummary::Skeleton& skeleton : summary.skeletons) {
            ASSERT_EQ(skeleton.dimension, 3u);
            ASSERT_EQ(skeleton.vertices, 6u);
            for (int v = 0; v < 6; ++v) {
                SCOPED_TRACE(v);
                const float* p = &skeleton.positions[std::size_t(v) * 3];
                ExpectNear(KxVector3d(p[0], p[1], p[2]), corners[order[v]], 0.01);
            }
            ++squares;
        }
    }
    EXPECT_EQ(squares, 2u) << "the root's square and the child's";
}

} // namespace

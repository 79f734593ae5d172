// glTF 2.0 node trees: the default scene's roots are walked, node matrices
// compose child first and parent last, translation/rotation/scale count, a
// mesh shown by two nodes is placed at each, and cycles end with a reason.
#include "GLTFRoadSupport.h"

#include <gtest/gtest.h>

namespace {

using gltfroad::Bytes;

struct TreeCase
{
    const char* name;
    std::string members;                // nodes and scenes
    std::vector<KxVector3d> placements; // where the vertex (1, 0, 0) lands, geode by geode; none: refused
    const char* problem;                // part of an error or warning, or ""
};

const TreeCase kCases[] = {
    {"the default scene's roots, not node 0",
     R"("nodes":[{"mesh":0,"translation":[100,0,0]},{"mesh":0,"translation":[1,0,0]},{"mesh":0,"translation":[2,0,0]}],)"
     R"("scene":1,"scenes":[{"nodes":[0]},{"nodes":[1,2]}])",
     {{2, 0, 0}, {3, 0, 0}}, ""},
    {"child first, parent last", R"("nodes":[{"children":[1],"translation":[10,0,0]},{"mesh":0,"scale":[2,2,2]}],)"
                                 R"("scenes":[{"nodes":[0]}])",
     {{12, 0, 0}}, ""},
    {"matrix written column by column", R"("nodes":[{"mesh":0,"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1]}],)"
                                        R"("scene":0,"scenes":[{"nodes":[0]}])",
     {{6, 6, 7}}, ""},
    {"rotation a quarter turn about z",
     R"("nodes":[{"mesh":0,"rotation":[0,0,0.7071067811865476,0.7071067811865476]}],"scene":0,"scenes":[{"nodes":[0]}])",
     {{0, 1, 0}}, ""},
    {"translation after rotation after scale",
     R"("nodes":[{"mesh":0,"translation":[0,0,5],"rotation":[0,0,0.7071067811865476,0.7071067811865476],)"
     R"("scale":[3,1,1]}],"scene":0,"scenes":[{"nodes":[0]}])",
     {{0, 3, 5}}, ""},
    {"one mesh shown by two nodes",
     R"("nodes":[{"mesh":0,"translation":[10,0,0]},{"mesh":0,"translation":[20,0,0]}],"scene":0,"scenes":[{"nodes":[0,1]}])",
     {{11, 0, 0}, {21, 0, 0}}, ""},
    {"no scenes: every node without a parent",
     R"("nodes":[{"children":[1]},{"mesh":0,"translation":[3,0,0]},{"mesh":0,"translation":[0,4,0]}])",
     {{1, 4, 0}, {4, 0, 0}}, ""},
    {"a cycle of children", R"("nodes":[{"children":[1]},{"children":[0],"mesh":0}],"scene":0,"scenes":[{"nodes":[0]}])",
     {{1, 0, 0}}, "reached twice"},
    {"a node that is its own child", R"("nodes":[{"children":[0],"mesh":0}],"scene":0,"scenes":[{"nodes":[0]}])",
     {{1, 0, 0}}, "reached twice"},
    {"a child past the end", R"("nodes":[{"children":[5],"mesh":0}],"scene":0,"scenes":[{"nodes":[0]}])",
     {{1, 0, 0}}, "does not exist"},
    {"a matrix of 12 numbers", R"("nodes":[{"mesh":0,"matrix":[1,0,0,0,1,0,0,0,1,9,9,9]}],"scene":0,"scenes":[{"nodes":[0]}])",
     {{1, 0, 0}}, "not 16 numbers"},
    {"a mesh that is not there", R"("nodes":[{"mesh":4}],"scene":0,"scenes":[{"nodes":[0]}])", {}, "mesh 4 does not exist"},
};

Bytes TreeAsset(const std::string& members)
{
    testdata::GltfAssetBuilder asset;
    const int positions = asset.AddFloats({1, 0, 0, 0, 1, 0, 0, 0, 1}, "VEC3");
    return testdata::WrapB3dm(asset.Glb2(R"("meshes":[{"primitives":[{"attributes":{"POSITION":)" +
                                         std::to_string(positions) + "}}]}]," + members));
}

TEST(GLTFNodeTree, NodesPlaceTheirMeshes)
{
    for (const TreeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        S3MBTool tool;
        // Z up: no turn joins the node matrices.
        tool.mTilesetUpAxis = 2;
        KxModelNode node;
        const B3DMReadResult result = gltfroad::Read(tool, node, TreeAsset(c.members));
        // A file that shows no geometry at all is refused rather than read as
        // an empty tile.
        EXPECT_EQ(result.read, !c.placements.empty()) << gltfroad::Lines(result.report.errors);
        const std::vector<gltfroad::Placed> placed = gltfroad::Skeletons(node);
        ASSERT_EQ(placed.size(), c.placements.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            // Without NEU the vertices stay as stored and the geode carries the node matrix.
            const KxVector3d stored = placed[i].skeleton->GetVertex(0);
            EXPECT_EQ(stored, KxVector3d(1, 0, 0));
            const KxVector3d at = stored.MultiplyMatrix(placed[i].geode->GetPosition());
            EXPECT_NEAR(at.x, c.placements[i].x, 1e-9) << i;
            EXPECT_NEAR(at.y, c.placements[i].y, 1e-9) << i;
            EXPECT_NEAR(at.z, c.placements[i].z, 1e-9) << i;
        }
        const std::string problems = gltfroad::Lines(result.report.errors) + gltfroad::Lines(result.report.warnings);
        if (*c.problem)
            EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
        else
            EXPECT_EQ(problems, "");
    }
}

// Deep chains of children stop at the depth limit instead of the stack's end.
TEST(GLTFNodeTree, DeepNestingStopsWithAReason)
{
    std::string nodes;
    for (int i = 0; i < 5000; ++i)
        nodes += (i ? "," : "") + std::string(R"({"mesh":0,"children":[)") + std::to_string(i + 1) + "]}";
    nodes += R"(,{"mesh":0})";
    S3MBTool tool;
    KxModelNode node;
    const B3DMReadResult result =
        gltfroad::Read(tool, node, TreeAsset("\"nodes\":[" + nodes + "],\"scene\":0,\"scenes\":[{\"nodes\":[0]}]"));
    ASSERT_TRUE(result.read);
    EXPECT_EQ(gltfroad::Skeletons(node).size(), 64u);
    EXPECT_NE(gltfroad::Lines(result.report.errors).find("deeper than 64"), std::string::npos);
}

// The up axis comes from each file's own node names: a Z-up file does not
// make the next, unnamed file Z-up.
TEST(GLTFNodeTree, UpAxisIsReadAfreshForEveryFile)
{
    S3MBTool tool;
    KxModelNode node;
    gltfroad::Read(tool, node,
                   TreeAsset(R"("nodes":[{"name":"z_up","mesh":0,"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,9,9,9,1]}],)"
                             R"("scene":0,"scenes":[{"nodes":[0]}])"));
    EXPECT_EQ(tool.mUpAxis, 2);
    // The named node's own matrix is dropped.
    EXPECT_EQ(gltfroad::Skeletons(node).at(0).geode->GetPosition(), KxMatrix4d());
    gltfroad::Read(tool, node, TreeAsset(R"("nodes":[{"mesh":0}],"scene":0,"scenes":[{"nodes":[0]}])"));
    EXPECT_EQ(tool.mUpAxis, 1);
}

} // namespace

// The finishing passes that tidy an asset before it is written.
#include "GltfTestSupport.h"

#include <gtest/gtest.h>

namespace {

using GLTF::Accessor;
using GLTF::Constants::WebGL;

// Tree built: emptyRoot alone; root with emptyBranch, whose only child has no mesh, and
// keptBranch, holding a meshless node and the quad's node; only root, keptBranch and meshNode
// reach a mesh.
TEST(AssetPasses, RemoveUnusedNodesDropsEmptyBranchesOnly) {
  GLTF::Asset asset;
  gltftest::addQuad(asset);
  GLTF::Node* meshNode = asset.getDefaultScene()->nodes[0];
  auto* root = asset.create<GLTF::Node>();
  auto* emptyBranch = asset.create<GLTF::Node>();
  emptyBranch->children.push_back(asset.create<GLTF::Node>());
  auto* keptBranch = asset.create<GLTF::Node>();
  keptBranch->children = {asset.create<GLTF::Node>(), meshNode};
  root->children = {emptyBranch, keptBranch};
  auto* emptyRoot = asset.create<GLTF::Node>();
  asset.getDefaultScene()->nodes = {emptyRoot, root};

  asset.removeUnusedNodes();

  ASSERT_EQ(asset.getDefaultScene()->nodes, std::vector<GLTF::Node*>{root});
  ASSERT_EQ(root->children, std::vector<GLTF::Node*>{keptBranch});
  EXPECT_EQ(keptBranch->children, std::vector<GLTF::Node*>{meshNode});
  // Dropped nodes leave the asset's node list as well, so only the three survivors are counted.
  EXPECT_EQ(asset.getAllNodes().size(), 3u);
}

// A scene whose only tree carries no mesh loses every node, and the written JSON then has no nodes
// array and the scene no nodes member.
TEST(AssetPasses, RemoveUnusedNodesEmptiesASceneWithoutMeshes) {
  GLTF::Asset asset;
  auto* root = asset.create<GLTF::Node>();
  root->name = "Z_UP";
  root->children.push_back(asset.create<GLTF::Node>());
  asset.getDefaultScene()->nodes.push_back(root);
  asset.removeUnusedNodes();
  EXPECT_TRUE(asset.getDefaultScene()->nodes.empty());

  rapidjson::Document json;
  std::string text, error;
  ASSERT_TRUE(gltftest::writeAssetJson(asset, COLLADA2GLTF::Options(), json, text, error)) << error;
  EXPECT_FALSE(json["scenes"][0].HasMember("nodes"));
  EXPECT_FALSE(json.HasMember("nodes"));
}

TEST(AssetPasses, RemoveUnusedSemanticsKeepsOnlyTexcoordsATextureReads) {
  struct Case {
    const char* name;
    bool textured;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"untextured", false, {"POSITION", "_BATCHID"}},
      {"textured", true, {"POSITION", "TEXCOORD_0", "_BATCHID"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GLTF::Asset asset;
    GLTF::Primitive* primitive = gltftest::addQuad(asset);
    const float values[8] = {};
    // Each added attribute holds 4 elements to match the quad's 4 vertices; the eight zero floats
    // cover 4 VEC2 elements, and the scalar accessor reads only the first four.
    for (const char* semantic : {"TEXCOORD_0", "TEXCOORD_1", "_BATCHID"}) {
      const bool scalar = semantic[0] == '_';
      primitive->attributes[semantic] =
          asset.create<Accessor>(scalar ? Accessor::Type::SCALAR : Accessor::Type::VEC2, WebGL::FLOAT,
                                 reinterpret_cast<const unsigned char*>(values), 4, WebGL::ARRAY_BUFFER);
    }
    primitive->material = asset.create<GLTF::MaterialCommon>();
    if (c.textured) primitive->material->values.diffuseTexture = asset.create<GLTF::Texture>();

    // TEXCOORD_1 goes in both cases; TEXCOORD_0 stays only when the material has a diffuse
    // texture.
    asset.removeUnusedSemantics();

    std::vector<std::string> kept;
    for (const auto& attribute : primitive->attributes) kept.push_back(attribute.first);
    // The expected lists follow the order the attributes map iterates in.
    EXPECT_EQ(kept, c.kept);
  }
}

// Objects built but never reached from the scene are neither packed nor
// written, and two assets share nothing.
TEST(AssetPasses, OnlyWhatTheSceneReachesIsWritten) {
  GLTF::Asset asset;
  gltftest::addQuad(asset);
  const float stray[] = {5, 5, 5};
  asset.create<Accessor>(Accessor::Type::VEC3, WebGL::FLOAT, reinterpret_cast<const unsigned char*>(stray), 1,
                         WebGL::ARRAY_BUFFER);
  asset.create<GLTF::Mesh>();
  asset.create<GLTF::Image>(gltftest::makePng(1, 1));

  rapidjson::Document json;
  std::string text, error;
  ASSERT_TRUE(gltftest::writeAssetJson(asset, COLLADA2GLTF::Options(), json, text, error)) << error;
  // The two accessors are the quad's positions and indices; the stray accessor, the empty mesh and
  // the image are not written.
  EXPECT_EQ(json["accessors"].Size(), 2u);
  EXPECT_EQ(json["meshes"].Size(), 1u);
  EXPECT_FALSE(json.HasMember("images"));
  // 4 vertices of 12 bytes plus 6 indices of 2 bytes give 60 bytes.
  EXPECT_EQ(json["buffers"][0]["byteLength"].GetUint(), 4u * 12 + 6 * 2);

  // A second asset has its own global sampler and none of the first one's accessors.
  GLTF::Asset other;
  EXPECT_NE(other.globalSampler, asset.globalSampler);
  EXPECT_TRUE(other.getAllAccessors().empty());
}

}  // namespace

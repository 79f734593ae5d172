// What a scene reaches, each object once, in the order the JSON lists it.
#pragma once

#include <gltf/GLTFAsset.h>

#include <vector>

namespace GLTF {

struct AssetGraph {
  std::vector<Node*> nodes;
  std::vector<Mesh*> meshes;
  std::vector<Accessor*> accessors;
  std::vector<MaterialCommon*> materials;
  std::vector<Texture*> textures;
  std::vector<Image*> images;
  std::vector<Sampler*> samplers;
};

// Nodes depth first from the scene's nodes; a node met again (shared or in a
// cycle) is not walked twice.
AssetGraph collectAssetGraph(const Scene* scene);

}  // namespace GLTF

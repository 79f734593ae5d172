// Walks a scene and lists what it reaches.
#include "AssetGraph.h"

#include <unordered_set>

namespace GLTF {

namespace {

// One set serves every kind of object. Addresses are distinct, so an object is listed once however
// often it is referred to.
template <class T>
void addOnce(std::vector<T*>& list, std::unordered_set<const void*>& seen, T* object) {
  if (object != nullptr && seen.insert(object).second) list.push_back(object);
}

}  // namespace

AssetGraph collectAssetGraph(const Scene* scene) {
  AssetGraph graph;
  if (scene == nullptr) return graph;
  std::unordered_set<const void*> seen;
  // The stack is filled in reverse so that popping yields the scene's first node first, and
  // children are pushed reversed likewise: scene [A, B] with A's child C gives A, C, B.
  std::vector<Node*> pending(scene->nodes.rbegin(), scene->nodes.rend());
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    if (node == nullptr || !seen.insert(node).second) continue;
    graph.nodes.push_back(node);
    pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
  }
  // A primitive adds its attributes in map order (sorted by semantic), then its indices, then its
  // material.
  for (Node* node : graph.nodes) addOnce(graph.meshes, seen, node->mesh);
  for (Mesh* mesh : graph.meshes) {
    for (Primitive* primitive : mesh->primitives) {
      if (primitive == nullptr) continue;
      for (const auto& attribute : primitive->attributes) addOnce(graph.accessors, seen, attribute.second);
      addOnce(graph.accessors, seen, primitive->indices);
      addOnce(graph.materials, seen, primitive->material);
    }
  }
  for (MaterialCommon* material : graph.materials) addOnce(graph.textures, seen, material->values.diffuseTexture);
  for (Texture* texture : graph.textures) {
    addOnce(graph.images, seen, texture->source);
    addOnce(graph.samplers, seen, texture->sampler);
  }
  return graph;
}

}  // namespace GLTF

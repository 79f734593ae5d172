// Holder of one export's asset and options, its scale and root node, and the
// id tables in which the builders register the materials and meshes they
// make, so that a later step can take them up again.
#pragma once

#include <gltf/COLLADA2GLTFOptions.h>
#include <gltf/GLTFAsset.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace COLLADA2GLTF {

// Names a built object: its kind and a number within that kind.
struct UniqueId {
  int classId = 0;
  unsigned long long objectId = 0;

  bool operator<(const UniqueId& other) const {
    return std::tie(classId, objectId) < std::tie(other.classId, other.objectId);
  }
  bool operator==(const UniqueId& other) const {
    return classId == other.classId && objectId == other.objectId;
  }
};

class Writer {
 public:
  Writer(GLTF::Asset* asset, Options* options) : asset(asset), options(options) {}

  GLTF::Asset* asset;
  Options* options;
  // Multiplies every position written.
  float assetScale = 1.0f;
  GLTF::Node* rootNode = nullptr;

  // Materials by effect id, and the effect id of each material id.
  std::map<UniqueId, GLTF::MaterialCommon*> materialEffects;
  std::map<UniqueId, UniqueId> effectInstances;
  // Meshes by mesh id; per mesh, its primitives by material id and the
  // source vertex index of every written vertex of each primitive.
  std::map<UniqueId, GLTF::Mesh*> meshInstances;
  std::map<UniqueId, std::map<UniqueId, std::set<GLTF::Primitive*>>> meshMaterialPrimitiveMapping;
  std::map<UniqueId, std::map<GLTF::Primitive*, std::vector<unsigned int>>> meshPositionMapping;
};

}  // namespace COLLADA2GLTF

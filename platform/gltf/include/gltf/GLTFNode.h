// Nodes of the scene graph and the scene that lists the root nodes.
#pragma once

#include <gltf/GLTFMesh.h>
#include <gltf/GLTFObject.h>

#include <array>
#include <optional>
#include <vector>

namespace GLTF {

class Node : public Object {
 public:
  // Column-major, as in the JSON; none means the identity.
  std::optional<std::array<float, 16>> matrix;
  Mesh* mesh = nullptr;
  std::vector<Node*> children;
};

class Scene : public Object {
 public:
  std::vector<Node*> nodes;
};

}  // namespace GLTF

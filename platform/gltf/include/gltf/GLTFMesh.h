// Meshes and their primitives.
#pragma once

#include <gltf/GLTFAccessor.h>
#include <gltf/GLTFMaterial.h>
#include <gltf/GLTFObject.h>

#include <map>
#include <string>
#include <vector>

namespace GLTF {

class Primitive : public Object {
 public:
  enum class Mode {
    POINTS = 0,
    LINES = 1,
    LINE_LOOP = 2,
    LINE_STRIP = 3,
    TRIANGLES = 4,
    TRIANGLE_STRIP = 5,
    TRIANGLE_FAN = 6,
  };

  // Vertex attributes by semantic ("POSITION", "TEXCOORD_0", "_BATCHID" ...).
  std::map<std::string, Accessor*> attributes;
  Accessor* indices = nullptr;
  // Null: the glTF default material.
  MaterialCommon* material = nullptr;
  Mode mode = Mode::TRIANGLES;
};

class Mesh : public Object {
 public:
  std::vector<Primitive*> primitives;
};

}  // namespace GLTF

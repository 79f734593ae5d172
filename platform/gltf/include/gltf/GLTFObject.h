// Base of every glTF object: the name written to the JSON and the index the
// serializer gives the object within its top-level array.
#pragma once

#include <string>

namespace GLTF {

class Object {
 public:
  virtual ~Object() = default;

  // Written as "name" when not empty; bytes that are not UTF-8 are replaced.
  std::string name;
  // Index in the object's top-level array, set while the asset is written.
  int id = -1;
};

}  // namespace GLTF

// A typed view of vertex attribute or index data.
//
// An accessor made from data keeps its own copy of the bytes until
// Asset::packAccessors moves them into the asset's buffer; until then (and
// for temporary accessors that never join an asset) its elements are read
// from that copy.
#pragma once

#include <gltf/GLTFBuffer.h>
#include <gltf/GLTFConstants.h>
#include <gltf/GLTFObject.h>

#include <vector>

namespace GLTF {

class Accessor : public Object {
 public:
  enum class Type { SCALAR, VEC2, VEC3, VEC4, MAT2, MAT3, MAT4 };

  // Copies count elements of the given type and component type from data.
  Accessor(Type type, Constants::WebGL componentType, const unsigned char* data, int count,
           Constants::WebGL target);

  static int getNumberOfComponents(Type type);
  static int getComponentByteLength(Constants::WebGL componentType);
  int getNumberOfComponents() const { return getNumberOfComponents(type); }
  int getComponentByteLength() const { return getComponentByteLength(componentType); }
  size_t getElementByteLength() const;

  // Reads the components of element index as doubles (exact for every
  // component type). False, and nothing read, when index is out of range.
  bool getElement(int index, double* components) const;

  // Bytes not yet packed into the asset's buffer (empty once packed).
  const std::vector<unsigned char>& stagedData() const { return staged; }

  Type type;
  Constants::WebGL componentType;
  int count;
  Constants::WebGL target;
  // Set by Asset::packAccessors.
  BufferView* bufferView = nullptr;
  size_t byteOffset = 0;
  // Per-component bounds, filled by Asset::packAccessors for vertex data.
  std::vector<double> min;
  std::vector<double> max;

 private:
  friend class Asset;
  std::vector<unsigned char> staged;
};

}  // namespace GLTF

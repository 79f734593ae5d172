// The binary buffer of an asset and the views into it.
#pragma once

#include <gltf/GLTFConstants.h>
#include <gltf/GLTFObject.h>

#include <cstddef>
#include <vector>

namespace GLTF {

class Buffer : public Object {
 public:
  std::vector<unsigned char> data;

  size_t byteLength() const { return data.size(); }
};

class BufferView : public Object {
 public:
  BufferView(Buffer* buffer, size_t byteOffset, size_t byteLength, int target = 0)
      : buffer(buffer), byteOffset(byteOffset), byteLength(byteLength), target(target) {}

  Buffer* buffer;
  size_t byteOffset;
  size_t byteLength;
  // ARRAY_BUFFER or ELEMENT_ARRAY_BUFFER for accessor data, 0 for an image.
  int target;
};

}  // namespace GLTF

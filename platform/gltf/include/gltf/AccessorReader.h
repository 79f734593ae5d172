// Decoding the elements of a glTF accessor out of a binary body: the buffer
// view's stride is honoured, integer components may be normalized, and the
// whole range is checked against the body before anything is copied.
#pragma once

#include <gltf/ByteSpan.h>

#include <cstdint>
#include <string>
#include <vector>

namespace GLTF {

struct AccessorLayout {
  std::uint64_t viewOffset = 0;  // the buffer view's place in the body
  std::uint64_t viewLength = 0;
  std::uint64_t viewStride = 0;  // 0: elements tightly packed
  std::uint64_t offset = 0;      // the accessor's own offset inside the view
  std::uint64_t count = 0;
  int componentType = 0;  // 5120 ... 5126
  int components = 0;     // 1 (SCALAR) to 4 (VEC4)
  bool normalized = false;
};

// Bytes of one component; 0 for a type that glTF does not know.
int componentSize(int componentType);

// count × components numbers as floats: float components as they are,
// normalized integers mapped to [0, 1] or [-1, 1], other integers converted.
// False with the reason, and out empty, when the layout does not fit.
bool readAccessorFloats(ByteSpan body, const AccessorLayout& layout, std::vector<float>& out, std::string& error);

// count unsigned integers of a SCALAR accessor of 8-, 16- or 32-bit
// unsigned components (indices).
bool readAccessorIndices(ByteSpan body, const AccessorLayout& layout, std::vector<std::uint32_t>& out,
                         std::string& error);

}  // namespace GLTF

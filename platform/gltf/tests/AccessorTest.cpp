// Reading accessor elements, before and after packing.
#include "GltfTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using GLTF::Accessor;
using GLTF::Constants::WebGL;

// Copies the values' in-memory bytes, so the accessor sees them in host byte order.
template <class T>
std::vector<unsigned char> bytesOf(std::initializer_list<T> values) {
  std::vector<unsigned char> bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

// Element 1 of a two-element VEC2 is the third and fourth values; 4294967295 and 16777217 (2^24 +
// 1) have no exact float, so equality shows the read does not pass through float.
TEST(Accessor, ElementsReadExactlyForEveryComponentType) {
  const struct {
    WebGL componentType;
    std::vector<unsigned char> bytes;
    std::vector<double> second;  // element 1 of a VEC2 accessor
  } cases[] = {
      {WebGL::BYTE, bytesOf<int8_t>({1, 2, -128, 127}), {-128, 127}},
      {WebGL::UNSIGNED_BYTE, bytesOf<uint8_t>({1, 2, 255, 0}), {255, 0}},
      {WebGL::SHORT, bytesOf<int16_t>({1, 2, -32768, 7}), {-32768, 7}},
      {WebGL::UNSIGNED_SHORT, bytesOf<uint16_t>({1, 2, 65535, 9}), {65535, 9}},
      {WebGL::UNSIGNED_INT, bytesOf<uint32_t>({1, 2, 4294967295u, 16777217u}), {4294967295.0, 16777217}},
      {WebGL::FLOAT, bytesOf<float>({1, 2, 1.0000001f, -0.5f}), {1.0000001f, -0.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.componentType));
    Accessor accessor(Accessor::Type::VEC2, c.componentType, c.bytes.data(), 2, WebGL::ARRAY_BUFFER);
    double element[2] = {};
    ASSERT_TRUE(accessor.getElement(1, element));
    EXPECT_EQ(std::vector<double>(element, element + 2), c.second);
    // Index 2 is one past the last element and -1 is below the first; both report failure.
    EXPECT_FALSE(accessor.getElement(2, element));
    EXPECT_FALSE(accessor.getElement(-1, element));
  }
}

TEST(Accessor, PackedElementsReadFromTheBuffer) {
  GLTF::Asset asset;
  GLTF::Primitive* primitive = gltftest::addQuad(asset);
  Accessor* positions = primitive->attributes["POSITION"];
  // Four VEC3 floats of 4 bytes each make 48 staged bytes.
  EXPECT_EQ(positions->stagedData().size(), 48u);
  // Packing moves the staged bytes into a buffer view, empties the staging and fills min and max
  // for positions but not for indices, as the checks below expect.
  asset.packAccessors();
  EXPECT_TRUE(positions->stagedData().empty());
  ASSERT_NE(positions->bufferView, nullptr);
  double element[3] = {};
  ASSERT_TRUE(positions->getElement(2, element));
  EXPECT_EQ(std::vector<double>(element, element + 3), (std::vector<double>{1, 1, 0}));
  EXPECT_EQ(positions->min, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(positions->max, (std::vector<double>{1, 1, 0}));
  EXPECT_TRUE(primitive->indices->min.empty());
  ASSERT_TRUE(primitive->indices->getElement(5, element));
  // Index element 5 of 0,1,2,0,2,3 is 3.
  EXPECT_EQ(element[0], 3);
}

}  // namespace

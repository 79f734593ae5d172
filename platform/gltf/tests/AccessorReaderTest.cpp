// Accessor decoding: strides, small and normalized integer types, and every
// range checked before a byte is read. The fixture builder's glb, which the
// readers' tests rely on, passes the Khronos validator.
#include <gltf/AccessorReader.h>

#include <testdata/GltfTiles.h>

#include "GltfTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using testdata::Bytes;

// One row per layout: the body bytes, the layout over them and the floats expected; in the refusal
// rows the values stay empty, while in "no elements" an empty vector means a successful read of
// zero floats.
struct FloatCase {
  const char* name;
  Bytes body;
  GLTF::AccessorLayout layout;
  std::vector<float> values;  // empty: refused
};

// Arguments go in the order view offset, view length, stride, accessor offset, count, component
// type, components per element, normalized; a stride of 0 reads elements packed back to back, as
// the "packed" row shows.
GLTF::AccessorLayout Layout(uint64_t viewOffset, uint64_t viewLength, uint64_t stride, uint64_t offset, uint64_t count,
                            int type, int components, bool normalized = false) {
  GLTF::AccessorLayout layout;
  layout.viewOffset = viewOffset;
  layout.viewLength = viewLength;
  layout.viewStride = stride;
  layout.offset = offset;
  layout.count = count;
  layout.componentType = type;
  layout.components = components;
  layout.normalized = normalized;
  return layout;
}

// 24 bytes holding the floats 1 to 6, so a float at byte b has the value b / 4 + 1.
const Bytes kSix = testdata::FloatBytes({1, 2, 3, 4, 5, 6});

TEST(AccessorReader, FloatsInEveryLayout) {
  // Worked rows: interleaved with stride 12 and offset 4 reads bytes 4 and 16, giving 2,3 and 5,6;
  // a view from byte 8 starts at the third float; 51/255 is 0.2; signed 0x81 is -127 and gives -1,
  // and 0x80 (-128) also gives -1; the short 0xFFFF normalizes to 1 and the plain short 0xFFFE is
  // -2; an offset equal to the view length is accepted when count is 0.
  const FloatCase cases[] = {
      {"packed", kSix, Layout(0, 24, 0, 0, 2, 5126, 3), {1, 2, 3, 4, 5, 6}},
      {"second of two interleaved", kSix, Layout(0, 24, 12, 4, 2, 5126, 2), {2, 3, 5, 6}},
      {"view inside the body", kSix, Layout(8, 16, 0, 0, 4, 5126, 1), {3, 4, 5, 6}},
      {"normalized bytes", {0, 51, 255, 128}, Layout(0, 4, 0, 0, 1, 5121, 4, true), {0, 0.2f, 1, 128 / 255.0f}},
      {"normalized signed bytes", {0x81, 0x80, 127, 0}, Layout(0, 4, 0, 0, 1, 5120, 4, true), {-1, -1, 1, 0}},
      {"normalized shorts", {0xFF, 0xFF, 0, 0}, Layout(0, 4, 0, 0, 2, 5123, 1, true), {1, 0}},
      {"plain shorts", {0xFE, 0xFF, 2, 0}, Layout(0, 4, 0, 0, 2, 5122, 1), {-2, 2}},
      {"no elements", kSix, Layout(0, 24, 0, 24, 0, 5126, 3), {}},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> out;
    std::string error;
    ASSERT_TRUE(GLTF::readAccessorFloats(GLTF::ByteSpan(c.body.data(), c.body.size()), c.layout, out, error)) << error;
    ASSERT_EQ(out.size(), c.values.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.values[i]) << i;
  }
}

// Each row breaks one bound: 3 elements of 12 bytes need 36 of 24; a view at 8 of length 24 ends
// at 32; element 1 at stride 16 needs bytes 16 to 28; a 4-byte stride is shorter than a 12-byte
// element; 2^40 times 2^32 is 2^72, past 64 bits, and must still be refused.
TEST(AccessorReader, RefusesWhatDoesNotFit) {
  const FloatCase cases[] = {
      {"one element too many", kSix, Layout(0, 24, 0, 0, 3, 5126, 3), {}},
      {"view past the body", kSix, Layout(8, 24, 0, 0, 1, 5126, 1), {}},
      {"offset past the view", kSix, Layout(0, 24, 0, 28, 0, 5126, 1), {}},
      {"stride pushes the last element out", kSix, Layout(0, 24, 16, 0, 2, 5126, 3), {}},
      {"stride shorter than an element", kSix, Layout(0, 24, 4, 0, 2, 5126, 3), {}},
      {"a huge count and stride", kSix, Layout(0, 24, 1ull << 40, 0, 1ull << 32, 5126, 1), {}},
      {"unknown component type", kSix, Layout(0, 24, 0, 0, 1, 5124, 1), {}},
      {"no components", kSix, Layout(0, 24, 0, 0, 1, 5126, 0), {}},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting with one element shows that a refusal clears the output rather than leaving old
    // content in it.
    std::vector<float> out{1};
    std::string error;
    EXPECT_FALSE(GLTF::readAccessorFloats(GLTF::ByteSpan(c.body.data(), c.body.size()), c.layout, out, error));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(error.empty());
  }
}

// The same 8 little-endian bytes read as 8 bytes, 4 shorts, then 2 ints: 7 + 1·65536 = 65543 and 2
// + 3·65536 = 196610; float index data and two-component indices are refused.
TEST(AccessorReader, IndicesOfEveryWidth) {
  const Bytes bytes = {7, 0, 1, 0, 2, 0, 3, 0};
  const GLTF::ByteSpan body(bytes.data(), bytes.size());
  std::vector<uint32_t> out;
  std::string error;
  ASSERT_TRUE(GLTF::readAccessorIndices(body, Layout(0, 8, 0, 0, 8, 5121, 1), out, error));
  EXPECT_EQ(out, (std::vector<uint32_t>{7, 0, 1, 0, 2, 0, 3, 0}));
  ASSERT_TRUE(GLTF::readAccessorIndices(body, Layout(0, 8, 0, 0, 4, 5123, 1), out, error));
  EXPECT_EQ(out, (std::vector<uint32_t>{7, 1, 2, 3}));
  ASSERT_TRUE(GLTF::readAccessorIndices(body, Layout(0, 8, 0, 0, 2, 5125, 1), out, error));
  EXPECT_EQ(out, (std::vector<uint32_t>{65543, 196610}));
  EXPECT_FALSE(GLTF::readAccessorIndices(body, Layout(0, 8, 0, 0, 2, 5126, 1), out, error));
  EXPECT_FALSE(GLTF::readAccessorIndices(body, Layout(0, 8, 0, 0, 2, 5123, 2), out, error));
}

TEST(AccessorReader, FixtureGlbPassesTheKhronosValidator) {
  REQUIRE_GLTF_VALIDATOR(script);
  testdata::GltfAssetBuilder asset;
  const int positions = asset.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int uvs = asset.AddFloats({0, 0, 1, 0, 0, 1}, "VEC2");
  const int indices = asset.AddIndices({0, 1, 2}, 5123);
  const int material = asset.AddTexturedMaterial(gltftest::makePng(2, 2), "image/png");
  // The validator wants min and max on positions; the builder leaves them to the test.
  std::string json = asset.Json2(
      "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(positions) +
      ",\"TEXCOORD_0\":" + std::to_string(uvs) + "},\"indices\":" + std::to_string(indices) +
      ",\"material\":" + std::to_string(material) +
      "}]}],\"nodes\":[{\"mesh\":0,\"translation\":[1,2,3]}],\"scene\":0,\"scenes\":[{\"nodes\":[0]}]");
  // 13 is the length of "type":"VEC3", so min and max land just after the first VEC3 accessor, the
  // positions, and match its three vertices.
  json.insert(json.find("\"type\":\"VEC3\"") + 13, ",\"min\":[0,0,0],\"max\":[1,1,0]");
  const std::string path = gltftest::makeTempFolder() + "/fixture.b3dm";
  // The glb goes inside a b3dm with a batch table of no entries before the validator sees it.
  gltftest::writeFile(path, testdata::WrapB3dm(testdata::WrapGlb2(json, asset.body), "{\"BATCH_LENGTH\":0}"));
  const gltftest::ValidatorRun run = gltftest::runValidator(script, path);
  // Both the error count in the report and the process exit code must be zero.
  EXPECT_EQ(run.numErrors, 0) << run.report;
  EXPECT_EQ(run.exitCode, 0) << run.report;
}

}  // namespace

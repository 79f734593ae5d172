// Byte layout of the glb container: chunk lengths, padding bytes, and no
// BIN chunk for an asset without data.
#include <gltf/GLB.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

uint32_t at32(const std::vector<unsigned char>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

struct LayoutCase {
  size_t jsonLength;
  size_t binLength;
  uint32_t jsonChunk;  // JSON chunk data length
  uint32_t binChunk;   // BIN chunk data length, 0: no BIN chunk
  uint32_t total;
};

// Lengths worked out by hand: chunks pad to 4 bytes, and the JSON chunk takes
// 4 more spaces when the whole would not be a multiple of 8.
const LayoutCase layoutCases[] = {
    {1001, 10, 1008, 12, 1048},
    {1000, 12, 1000, 12, 1040},
    {8, 1, 8, 4, 40},
    {4, 4, 8, 4, 40},
    {12, 0, 12, 0, 32},
    {13, 0, 20, 0, 40},
};

TEST(GlbContainer, ChunkLengthsAndPadding) {
  for (const LayoutCase& c : layoutCases) {
    SCOPED_TRACE("json " + std::to_string(c.jsonLength) + ", bin " + std::to_string(c.binLength));
    const std::string json = "{" + std::string(c.jsonLength - 2, 'x') + "}";
    GLTF::Buffer buffer;
    for (size_t i = 0; i < c.binLength; ++i) buffer.data.push_back(static_cast<unsigned char>(0xA0 + i));

    const std::vector<unsigned char> glb = GLTF::packGLB(json, &buffer);
    ASSERT_EQ(glb.size(), c.total);
    EXPECT_EQ(std::string(glb.begin(), glb.begin() + 4), "glTF");
    EXPECT_EQ(at32(glb, 4), 2u);
    EXPECT_EQ(at32(glb, 8), c.total);
    EXPECT_EQ(at32(glb, 12), c.jsonChunk);
    EXPECT_EQ(at32(glb, 16), 0x4E4F534Au);
    EXPECT_EQ(std::string(glb.begin() + 20, glb.begin() + 20 + json.size()), json);
    for (size_t i = 20 + json.size(); i < 20 + c.jsonChunk; ++i) EXPECT_EQ(glb[i], ' ') << i;
    if (c.binChunk == 0) {
      EXPECT_EQ(glb.size(), 20 + c.jsonChunk);
      continue;
    }
    const size_t bin = 20 + c.jsonChunk;
    EXPECT_EQ(at32(glb, bin), c.binChunk);
    EXPECT_EQ(at32(glb, bin + 4), 0x004E4942u);
    for (size_t i = 0; i < c.binLength; ++i) EXPECT_EQ(glb[bin + 8 + i], buffer.data[i]);
    for (size_t i = bin + 8 + c.binLength; i < glb.size(); ++i) EXPECT_EQ(glb[i], 0) << i;
  }
}

TEST(GlbContainer, NoBufferMeansNoBinChunk) {
  const std::vector<unsigned char> glb = GLTF::packGLB(R"({"asset":{"version":"2.0"}})", nullptr);
  ASSERT_EQ(glb.size() % 8, 0u);
  EXPECT_EQ(at32(glb, 8), glb.size());
  EXPECT_EQ(20 + at32(glb, 12), glb.size());
}

}  // namespace

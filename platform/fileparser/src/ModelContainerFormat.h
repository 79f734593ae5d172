// Constants of the model container layout shared by its writer and reader.
#pragma once

#include <model/KxVertexDataPackage.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace container {

constexpr unsigned char kMagic[8] = {0x89, 'V', 'S', '3', 'M', '\r', '\n', 0x1A};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kFlagCompressed = 1;
constexpr size_t kHeaderSize = 36;
constexpr std::uint64_t kMaxBodySize = std::uint64_t(1) << 32;
constexpr std::uint64_t kMaxInflateRatio = 1100;
constexpr int kTextureChannels = 8;

enum ImageEncoding : std::uint32_t { kNoImage = 0, kPng = 1, kJpeg = 2 };

// The least bytes one record of each table takes, for checking counts before
// anything is allocated.
constexpr size_t kMinTextureBytes = 4 + 4 * 5;
constexpr size_t kMinMaterialBytes = 4 + 8 * 17 + 1 + 4;
constexpr size_t kMinSkeletonBytes = 4 + 4 + 128 + 4 + 2 + 4 + 2 + 4 * 3 + 8 * 6 + 4;
constexpr size_t kMinIndexPackageBytes = 4 * 3 + 4;
constexpr size_t kMinGeodeBytes = 128 + 4;
constexpr size_t kMinPatchBytes = 4 + 4 + 49 + 32 + 4 + 4;
constexpr size_t kMinLodBytes = 4 + 32 + 4;

// True when the child links (children[i]: the children of patch i, each below
// children.size()) contain a cycle. Walkers of the level-of-detail tree recurse
// through the links, so neither side of the container accepts one.
bool HasCycle(const std::vector<std::vector<std::uint32_t>>& children);

// The name of the first per-vertex array (normals, colours, ids, texture
// coordinates) that is neither empty nor exactly one element per vertex; null
// when all fit. Whoever draws or exports the mesh indexes these arrays by
// vertex, so a short one would be read past its end.
const char* MisfitVertexArray(const KxVertexDataPackage& vertices);

} // namespace container

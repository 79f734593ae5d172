// A read-only view of bytes held elsewhere, with range tests done in 64-bit
// arithmetic so that lengths read from a file can never wrap around.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace GLTF {

struct ByteSpan {
  const unsigned char* data = nullptr;
  std::uint64_t size = 0;

  ByteSpan() = default;
  ByteSpan(const unsigned char* bytes, std::uint64_t length) : data(bytes), size(length) {}

  bool empty() const { return size == 0; }
  // True when [offset, offset + length) lies inside the span.
  bool contains(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size && length <= size - offset;
  }
  // The bytes [offset, offset + length); the caller has checked contains().
  ByteSpan sub(std::uint64_t offset, std::uint64_t length) const { return ByteSpan(data + offset, length); }
  // Little-endian numbers at offset; the caller has checked contains().
  std::uint32_t u32(std::uint64_t offset) const {
    const unsigned char* p = data + offset;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  }
  double f64(std::uint64_t offset) const {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | data[offset + i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  float f32(std::uint64_t offset) const {
    const std::uint32_t bits = u32(offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
};

}  // namespace GLTF

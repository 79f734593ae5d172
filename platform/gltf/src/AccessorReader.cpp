// Accessor elements out of a binary body.
#include <gltf/AccessorReader.h>

#include <algorithm>
#include <cstring>

namespace GLTF {

// Byte size of one component for the component type numbers of Constants::WebGL (5120 BYTE through
// 5126 FLOAT); 0 marks a number that is no glTF component type, which locate refuses.
int componentSize(int componentType) {
  switch (componentType) {
    case 5120:
    case 5121:
      return 1;
    case 5122:
    case 5123:
      return 2;
    case 5125:
    case 5126:
      return 4;
    default:
      return 0;
  }
}

namespace {

// The body offset of element 0 and the stride, once the whole accessor is
// known to lie inside its view and the view inside the body.
bool locate(ByteSpan body, const AccessorLayout& layout, std::uint64_t& start, std::uint64_t& stride,
            std::string& error) {
  const int size = componentSize(layout.componentType);
  if (size == 0) {
    error = "component type " + std::to_string(layout.componentType) + " is not a glTF type";
    return false;
  }
  if (layout.components < 1 || layout.components > 16) {
    error = "accessor of " + std::to_string(layout.components) + " components";
    return false;
  }
  if (!body.contains(layout.viewOffset, layout.viewLength)) {
    error = "buffer view at byte " + std::to_string(layout.viewOffset) + " of " + std::to_string(layout.viewLength) +
            " bytes reaches past the " + std::to_string(body.size) + "-byte body";
    return false;
  }
  const std::uint64_t element = std::uint64_t(size) * layout.components;
  // A byteStride of 0 means the elements are tightly packed.
  stride = layout.viewStride != 0 ? layout.viewStride : element;
  if (stride < element) {
    error = "byteStride " + std::to_string(stride) + " is shorter than an element of " + std::to_string(element) +
            " bytes";
    return false;
  }
  start = layout.viewOffset + layout.offset;
  // room is what the view holds from the accessor's offset on. The last element starts at (count -
  // 1) × stride and needs element bytes, tested by division so no product can overflow. With a
  // 100-byte view, offset 4, 12-byte elements and stride 16, room is 96 and (96 - 12) / 16 = 5, so
  // at most 6 elements fit, the last ending at byte 92.
  const std::uint64_t room = layout.offset <= layout.viewLength ? layout.viewLength - layout.offset : 0;
  if (layout.offset > layout.viewLength ||
      (layout.count > 0 && (layout.count - 1 > (room - std::min(room, element)) / stride || element > room))) {
    error = "accessor of " + std::to_string(layout.count) + " elements reaches past its " +
            std::to_string(layout.viewLength) + "-byte buffer view";
    return false;
  }
  return true;
}

// Values are assembled little-endian byte by byte, whatever the host. Normalized signed values are
// clamped at -1, since -128 / 127 would fall just below it. Unsigned 32-bit values are divided in
// double to keep precision. Only reached after locate accepted the type, so the default case is
// FLOAT (5126).
float component(const unsigned char* p, int componentType, bool normalized) {
  switch (componentType) {
    case 5120: {
      const float v = static_cast<signed char>(p[0]);
      return normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case 5121:
      return normalized ? p[0] / 255.0f : p[0];
    case 5122: {
      const float v = static_cast<std::int16_t>(p[0] | p[1] << 8);
      return normalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case 5123: {
      const float v = static_cast<float>(p[0] | p[1] << 8);
      return normalized ? v / 65535.0f : v;
    }
    case 5125: {
      const std::uint32_t v = ByteSpan(p, 4).u32(0);
      return normalized ? static_cast<float>(v / 4294967295.0) : static_cast<float>(v);
    }
    default:
      return ByteSpan(p, 4).f32(0);
  }
}

}  // namespace

// out holds count × components floats, element after element; it is cleared first, so a refused
// accessor leaves it empty.
bool readAccessorFloats(ByteSpan body, const AccessorLayout& layout, std::vector<float>& out, std::string& error) {
  out.clear();
  std::uint64_t start = 0, stride = 0;
  if (!locate(body, layout, start, stride, error)) return false;
  const int size = componentSize(layout.componentType);
  out.resize(layout.count * layout.components);
  for (std::uint64_t i = 0; i < layout.count; ++i) {
    const unsigned char* element = body.data + start + i * stride;
    for (int c = 0; c < layout.components; ++c)
      out[i * layout.components + c] = component(element + c * size, layout.componentType, layout.normalized);
  }
  return true;
}

// Only SCALAR unsigned 8-, 16- or 32-bit data is accepted, and this is tested before locate.
// Values are widened to 32 bits without normalization, and a view stride larger than the component
// is honoured.
bool readAccessorIndices(ByteSpan body, const AccessorLayout& layout, std::vector<std::uint32_t>& out,
                         std::string& error) {
  out.clear();
  if (layout.components != 1 ||
      (layout.componentType != 5121 && layout.componentType != 5123 && layout.componentType != 5125)) {
    error = "indices must be SCALAR of unsigned 8-, 16- or 32-bit components";
    return false;
  }
  std::uint64_t start = 0, stride = 0;
  if (!locate(body, layout, start, stride, error)) return false;
  out.resize(layout.count);
  for (std::uint64_t i = 0; i < layout.count; ++i) {
    const unsigned char* p = body.data + start + i * stride;
    out[i] = layout.componentType == 5121 ? p[0]
             : layout.componentType == 5123 ? std::uint32_t(p[0] | p[1] << 8)
                                            : ByteSpan(p, 4).u32(0);
  }
  return true;
}

}  // namespace GLTF

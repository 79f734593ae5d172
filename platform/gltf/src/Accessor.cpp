// Accessor element sizes and element reads.
#include <gltf/GLTFAccessor.h>

#include <cstdint>
#include <cstring>

namespace GLTF {

// A negative count becomes 0, and the bytes are copied only when there is a pointer and the
// computed length is positive. Otherwise count is forced to 0, so count always matches the staged
// bytes. For example, VEC3 of FLOAT with count 10 copies 3 × 4 × 10 = 120 bytes, while an unlisted
// component type gives length 0 and an empty accessor.
Accessor::Accessor(Type type, Constants::WebGL componentType, const unsigned char* data, int count,
                   Constants::WebGL target)
    : type(type), componentType(componentType), count(count < 0 ? 0 : count), target(target) {
  const size_t length = getElementByteLength() * static_cast<size_t>(this->count);
  if (data != nullptr && length > 0) staged.assign(data, data + length);
  else this->count = 0;
}

// Matrix types count every entry, so MAT3 has 9 components; a value outside the enum gives 0.
int Accessor::getNumberOfComponents(Type type) {
  switch (type) {
    case Type::SCALAR: return 1;
    case Type::VEC2: return 2;
    case Type::VEC3: return 3;
    case Type::VEC4: return 4;
    case Type::MAT2: return 4;
    case Type::MAT3: return 9;
    case Type::MAT4: return 16;
  }
  return 0;
}

int Accessor::getComponentByteLength(Constants::WebGL componentType) {
  switch (componentType) {
    case Constants::WebGL::BYTE:
    case Constants::WebGL::UNSIGNED_BYTE: return 1;
    case Constants::WebGL::SHORT:
    case Constants::WebGL::UNSIGNED_SHORT: return 2;
    case Constants::WebGL::UNSIGNED_INT:
    case Constants::WebGL::FLOAT: return 4;
    default: return 0;
  }
}

// 0 when either the type or the component type is unknown, which getElement treats as unreadable.
size_t Accessor::getElementByteLength() const {
  return static_cast<size_t>(getNumberOfComponents()) * static_cast<size_t>(getComponentByteLength());
}

namespace {

// memcpy rather than a pointer cast, since buffer bytes need not be aligned for T; the bytes are
// taken in host order.
template <class T>
double readComponent(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return static_cast<double>(value);
}

}  // namespace

// components needs room for getNumberOfComponents() values. Once packed, the bytes come from the
// view, starting at the accessor's byteOffset inside it and never past the view's end; before
// packing they come from staged. Elements are taken as tightly packed, so element 3 of a VEC2
// FLOAT accessor starts 3 × 8 = 24 bytes in.
bool Accessor::getElement(int index, double* components) const {
  if (index < 0 || index >= count) return false;
  const unsigned char* base = nullptr;
  size_t available = 0;
  if (bufferView != nullptr && bufferView->buffer != nullptr) {
    const size_t start = bufferView->byteOffset + byteOffset;
    const size_t end = bufferView->byteOffset + bufferView->byteLength;
    if (end > bufferView->buffer->data.size() || start > end) return false;
    base = bufferView->buffer->data.data() + start;
    available = end - start;
  } else {
    base = staged.data();
    available = staged.size();
  }
  const size_t elementLength = getElementByteLength();
  const size_t offset = static_cast<size_t>(index) * elementLength;
  if (elementLength == 0 || offset + elementLength > available) return false;
  const unsigned char* at = base + offset;
  const int componentLength = getComponentByteLength();
  for (int i = 0; i < getNumberOfComponents(); ++i, at += componentLength) {
    switch (componentType) {
      case Constants::WebGL::BYTE: components[i] = readComponent<int8_t>(at); break;
      case Constants::WebGL::UNSIGNED_BYTE: components[i] = readComponent<uint8_t>(at); break;
      case Constants::WebGL::SHORT: components[i] = readComponent<int16_t>(at); break;
      case Constants::WebGL::UNSIGNED_SHORT: components[i] = readComponent<uint16_t>(at); break;
      case Constants::WebGL::UNSIGNED_INT: components[i] = readComponent<uint32_t>(at); break;
      case Constants::WebGL::FLOAT: components[i] = readComponent<float>(at); break;
      default: return false;
    }
  }
  return true;
}

}  // namespace GLTF

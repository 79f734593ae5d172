// Embedded images: the MIME type comes from the file signature, so the
// written type always matches the bytes.
#include <gltf/GLTFMaterial.h>

#include <cstring>

namespace GLTF {

namespace {

bool startsWith(const std::vector<unsigned char>& data, const unsigned char* signature, size_t length) {
  return data.size() >= length && std::memcmp(data.data(), signature, length) == 0;
}

}  // namespace

Image::Image(std::vector<unsigned char> bytes) : data(std::move(bytes)) {
  static const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF};
  if (startsWith(data, png, sizeof png)) mimeType = "image/png";
  else if (startsWith(data, jpeg, sizeof jpeg)) mimeType = "image/jpeg";
}

}  // namespace GLTF

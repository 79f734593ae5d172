// Packs glTF JSON and the asset's buffer into a binary glTF (glb) container.
#pragma once

#include <gltf/GLTFBuffer.h>

#include <string>
#include <vector>

namespace GLTF {

// The glb: 12-byte header, the JSON chunk padded with spaces, then, when the
// buffer holds data, the BIN chunk padded with zero bytes. A glb never has an
// empty BIN chunk: the JSON of an asset without data names no buffer. The
// JSON chunk takes 4 more spaces where needed so that the whole container is
// a multiple of 8 bytes long and can be embedded in a b3dm as it is.
// Empty when the container would exceed its 32-bit length fields.
std::vector<unsigned char> packGLB(const std::string& json, const Buffer* buffer);

// The same container in three parts, so that a writer can send the buffer's
// data from where it lies: `head` (header, JSON chunk and, when the buffer
// holds data, the BIN chunk's header), then the buffer's data, then `tail`
// zero bytes; `total` is the container's length. All zero (`total` 0) when
// the container would exceed its 32-bit length fields.
struct GLBFrame {
  std::vector<unsigned char> head;
  size_t tail = 0;
  size_t total = 0;
};
GLBFrame frameGLB(const std::string& json, const Buffer* buffer);

}  // namespace GLTF

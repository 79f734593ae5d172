// Reading a binary glTF container: glTF 2.0 (header, JSON chunk, BIN chunk)
// and glTF 1.0 with KHR_binary_glTF (header, JSON content, binary body).
// Every length is checked against the bytes held before anything is sliced.
#pragma once

#include <gltf/ByteSpan.h>
#include <gltf/ReadReport.h>

namespace GLTF {

struct GLBContent {
  int version = 0;  // 1 or 2; 0 when the header could not be read
  ByteSpan json;    // the JSON text, padding included
  ByteSpan bin;     // the binary body; empty when there is none
  ReadReport report;
};

GLBContent readGLB(ByteSpan bytes);

}  // namespace GLTF

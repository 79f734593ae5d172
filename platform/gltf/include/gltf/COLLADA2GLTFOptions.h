// Options of one glTF export.
#pragma once

#include <string>

namespace COLLADA2GLTF {

struct Options {
  // Carried for the caller; not written.
  std::string name;
  // Where the caller writes the file.
  std::string outputPath;
  // Only "2.0" can be written.
  std::string version = "2.0";
  // Buffers and images live in the glb's BIN chunk (the only form written).
  bool binary = true;
  // Every material is written double-sided.
  bool doubleSided = false;
  // Images are embedded in the buffer (the only form written).
  bool embeddedTextures = true;
};

}  // namespace COLLADA2GLTF

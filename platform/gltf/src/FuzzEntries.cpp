// Fuzzing entries of the container readers.
#include <gltf/FuzzEntries.h>

#include <gltf/GLBReader.h>
#include <gltf/JsonRead.h>
#include <gltf/TileReaders.h>

namespace GLTF {

// Reads the bytes as a glb and parses its JSON chunk only when the container read without error;
// the results are discarded and 0 is always returned, so only the readers run.
int fuzzReadGLB(const std::uint8_t* data, std::size_t size) {
  const GLBContent glb = readGLB(ByteSpan(data, size));
  if (glb.report.ok()) {
    rapidjson::Document document;
    std::string error;
    parseJson(reinterpret_cast<const char*>(glb.json.data), glb.json.size, document, error);
  }
  return 0;
}

int fuzzReadB3DM(const std::uint8_t* data, std::size_t size) {
  const B3DMContent b3dm = readB3DM(ByteSpan(data, size));
  // The embedded glb takes the same path, so its JSON is parsed as well.
  if (b3dm.report.ok()) fuzzReadGLB(b3dm.glb.data, b3dm.glb.size);
  return 0;
}

int fuzzReadPnts(const std::uint8_t* data, std::size_t size) {
  readPnts(ByteSpan(data, size));
  return 0;
}

}  // namespace GLTF

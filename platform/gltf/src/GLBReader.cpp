// The glb container, version 1 and 2.
#include <gltf/GLBReader.h>

#include <cstring>
#include <string>

namespace GLTF {

namespace {

constexpr std::uint32_t kChunkJson = 0x4E4F534A;
constexpr std::uint32_t kChunkBin = 0x004E4942;

std::string number(std::uint64_t value) { return std::to_string(value); }

}  // namespace

// Checks run in order and the first failure returns at once, with the error in the report and
// version left unset; warnings do not stop reading.
GLBContent readGLB(ByteSpan bytes) {
  GLBContent glb;
  ReadReport& report = glb.report;
  // Twenty bytes covers the 12-byte header plus the first chunk's length and type, which both
  // versions read before branching.
  if (!bytes.contains(0, 20)) {
    report.error("glb of " + number(bytes.size) + " bytes is shorter than its 20-byte header");
    return glb;
  }
  if (std::memcmp(bytes.data, "glTF", 4) != 0) {
    report.error("glb does not start with \"glTF\"");
    return glb;
  }
  const std::uint32_t version = bytes.u32(4);
  // Held in 64 bits so that sums such as 20 + jsonLength cannot wrap.
  const std::uint64_t length = bytes.u32(8);
  if (length > bytes.size) {
    report.error("glb length " + number(length) + " exceeds the " + number(bytes.size) + " bytes held");
    return glb;
  }
  if (length < 20) {
    report.error("glb length " + number(length) + " is shorter than its header");
    return glb;
  }
  // Bytes past the declared length are only warned about; all later reads use the declared length
  // through whole.
  if (length < bytes.size) report.warning("glb is followed by " + number(bytes.size - length) + " bytes, ignored");
  const ByteSpan whole = bytes.sub(0, length);
  const std::uint64_t jsonLength = whole.u32(12);
  const std::uint32_t jsonKind = whole.u32(16);
  if (!whole.contains(20, jsonLength)) {
    report.error("glb JSON of " + number(jsonLength) + " bytes reaches past the container's " + number(length));
    return glb;
  }
  // In version 1 everything after the content is the binary body, so bin may be empty or hold any
  // number of bytes.
  if (version == 1) {
    // KHR_binary_glTF: content length and format (0: JSON), then the body.
    if (jsonKind != 0) report.warning("glTF 1.0 content format " + number(jsonKind) + " read as JSON");
    glb.json = whole.sub(20, jsonLength);
    glb.bin = whole.sub(20 + jsonLength, length - 20 - jsonLength);
    glb.version = 1;
    return glb;
  }
  if (version != 2) {
    report.error("glb version " + number(version) + " is neither 1 nor 2");
    return glb;
  }
  if (jsonKind != kChunkJson) {
    report.error("first glb chunk is not JSON");
    return glb;
  }
  glb.json = whole.sub(20, jsonLength);
  const std::uint64_t binHeader = 20 + jsonLength;
  // When the JSON chunk ends exactly at the declared length there is no second chunk and bin stays
  // empty.
  if (binHeader < length) {
    if (!whole.contains(binHeader, 8)) {
      report.error("glb BIN chunk header is cut off");
      return glb;
    }
    const std::uint64_t binLength = whole.u32(binHeader);
    if (!whole.contains(binHeader + 8, binLength)) {
      report.error("glb BIN chunk of " + number(binLength) + " bytes reaches past the container's " +
                   number(length));
      return glb;
    }
    // A second chunk of another type leaves bin empty with a warning, not an error.
    if (whole.u32(binHeader + 4) == kChunkBin)
      glb.bin = whole.sub(binHeader + 8, binLength);
    else
      report.warning("second glb chunk is not BIN, ignored");
  }
  glb.version = 2;
  return glb;
}

}  // namespace GLTF

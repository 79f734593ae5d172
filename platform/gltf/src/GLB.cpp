// The glb container: header, JSON chunk, BIN chunk.
#include <gltf/GLB.h>

#include <cstdint>
#include <utility>

namespace GLTF {

namespace {

// Writes the value little-endian, low byte first: 2 becomes the bytes 02 00 00 00.
void appendUint32(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

// Bytes needed to reach the next multiple of 4: length 5 gives 3, length 8 gives 0, because the
// outer % 4 turns 4 into 0.
size_t paddingTo4(size_t length) { return (4 - length % 4) % 4; }

}  // namespace

// Builds everything before the BIN payload, which is the 12-byte header, the JSON chunk with its
// header and the BIN chunk header, plus the total size and the count of zero bytes after the
// payload, so the buffer's bytes can go between head and tail without being copied into the frame.
GLBFrame frameGLB(const std::string& json, const Buffer* buffer) {
  const size_t binLength = buffer != nullptr ? buffer->data.size() : 0;
  // A BIN chunk is written only for a non-empty buffer; its size counts its 8-byte header and its
  // padding.
  const size_t binChunk = binLength > 0 ? 8 + binLength + paddingTo4(binLength) : 0;
  size_t jsonChunkData = json.size() + paddingTo4(json.size());
  // Four more spaces keep the total a multiple of 8: JSON of 10 bytes pads to 12; with a 4-byte
  // buffer the BIN chunk is 12, giving 44, so the JSON grows to 16 and the total to 48.
  if ((12 + 8 + jsonChunkData + binChunk) % 8 != 0) jsonChunkData += 4;
  const size_t total = 12 + 8 + jsonChunkData + binChunk;
  // Lengths are written as 32 bits; a larger file yields an empty frame with total 0, which
  // packGLB checks.
  if (total > UINT32_MAX) return {};

  GLBFrame frame;
  frame.total = total;
  std::vector<unsigned char>& out = frame.head;
  out.reserve(12 + 8 + jsonChunkData + 8);
  out.insert(out.end(), {'g', 'l', 'T', 'F'});
  appendUint32(out, 2);
  appendUint32(out, static_cast<uint32_t>(total));
  appendUint32(out, static_cast<uint32_t>(jsonChunkData));
  appendUint32(out, 0x4E4F534A);
  out.insert(out.end(), json.begin(), json.end());
  out.resize(out.size() + jsonChunkData - json.size(), ' ');
  if (binChunk > 0) {
    appendUint32(out, static_cast<uint32_t>(binChunk - 8));
    appendUint32(out, 0x004E4942);
    frame.tail = paddingTo4(binLength);
  }
  return frame;
}

// Returns an empty vector when framing fails; resizing to the total fills the BIN padding with
// zeros.
std::vector<unsigned char> packGLB(const std::string& json, const Buffer* buffer) {
  GLBFrame frame = frameGLB(json, buffer);
  if (frame.total == 0) return {};
  std::vector<unsigned char> out = std::move(frame.head);
  out.reserve(frame.total);
  if (buffer != nullptr) out.insert(out.end(), buffer->data.begin(), buffer->data.end());
  out.resize(frame.total, 0);
  return out;
}

}  // namespace GLTF

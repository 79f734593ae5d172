// Test helpers: glb reader, PNG encoder, validator runner.
#include "GltfTestSupport.h"

#include <gltf/GLB.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>

namespace gltftest {

namespace {

// Little-endian 32-bit read as glb uses; the caller keeps at + 4 within bytes.
uint32_t readUint32(const std::vector<unsigned char>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

// PNG stores lengths, sizes and CRCs big-endian.
void appendUint32BigEndian(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

// A chunk is length, type, data, CRC; start marks the type so the CRC covers type and data but not
// the length.
void appendPngChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  appendUint32BigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  appendUint32BigEndian(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// Each embedded quote becomes '\'' (close, escaped quote, reopen), so a'b becomes 'a'\''b'.
std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// Checks run header first, then the JSON chunk, then an optional BIN chunk, then the parse;
// problem hands back the partly filled result with ok still false.
GlbFile readGlb(const std::vector<unsigned char>& bytes) {
  GlbFile glb;
  auto problem = [&glb](const std::string& text) {
    glb.problem = text;
    return std::move(glb);
  };
  if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0) return problem("no glb header");
  if (readUint32(bytes, 4) != 2) return problem("version is not 2");
  if (readUint32(bytes, 8) != bytes.size()) return problem("length field differs from the size");
  const uint32_t jsonLength = readUint32(bytes, 12);
  if (readUint32(bytes, 16) != 0x4E4F534A) return problem("first chunk is not JSON");
  // The JSON chunk length must be a multiple of 4 and fit inside the file.
  if (jsonLength % 4 != 0 || 20 + size_t(jsonLength) > bytes.size()) return problem("bad JSON chunk length");
  glb.jsonText.assign(bytes.begin() + 20, bytes.begin() + 20 + jsonLength);
  const size_t end = glb.jsonText.find_last_not_of(' ');
  // Only spaces may follow the closing brace; a chunk of nothing but spaces gives npos and is
  // refused.
  if (end == std::string::npos || glb.jsonText[end] != '}') return problem("JSON chunk not padded with spaces");
  size_t at = 20 + jsonLength;
  // Anything after the JSON chunk must be exactly one BIN chunk that ends at the file's end, with
  // a length above 0 and a multiple of 4.
  if (at < bytes.size()) {
    if (at + 8 > bytes.size()) return problem("truncated BIN chunk header");
    const uint32_t binLength = readUint32(bytes, at);
    if (readUint32(bytes, at + 4) != 0x004E4942) return problem("second chunk is not BIN");
    if (binLength == 0) return problem("empty BIN chunk");
    if (binLength % 4 != 0 || at + 8 + binLength != bytes.size()) return problem("bad BIN chunk length");
    glb.bin.assign(bytes.begin() + at + 8, bytes.end());
    glb.hasBinChunk = true;
  }
  // The trailing pad spaces are JSON whitespace, so parsing the whole chunk text works.
  glb.json.Parse(glb.jsonText.c_str());
  if (glb.json.HasParseError() || !glb.json.IsObject()) return problem("JSON chunk does not parse");
  glb.ok = true;
  return glb;
}

// Reads elements packed back to back (no byteStride) as doubles: width 2 for 5123, 1 for 5121, 4
// otherwise, with 5126 copied as a float; a VEC3 float accessor of count 4 gives 12 values from 48
// bytes.
std::vector<double> decodeAccessor(const GlbFile& glb, int index) {
  const auto& accessor = glb.json["accessors"][index];
  const auto& view = glb.json["bufferViews"][accessor["bufferView"].GetInt()];
  const size_t start = view["byteOffset"].GetUint64() + accessor["byteOffset"].GetUint64();
  const int componentType = accessor["componentType"].GetInt();
  const std::string type = accessor["type"].GetString();
  const int components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : 4;
  const size_t width = componentType == 5123 ? 2 : componentType == 5121 ? 1 : 4;
  const size_t count = accessor["count"].GetUint64() * components;
  std::vector<double> values;
  // The last byte must lie inside both the view and the BIN data; otherwise the test fails and the
  // result is empty.
  if (start + count * width > view["byteOffset"].GetUint64() + view["byteLength"].GetUint64() ||
      start + count * width > glb.bin.size()) {
    ADD_FAILURE() << "accessor " << index << " reaches past its buffer view";
    return values;
  }
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* at = glb.bin.data() + start + i * width;
    if (componentType == 5126) {
      float v;
      std::memcpy(&v, at, 4);
      values.push_back(v);
    } else if (componentType == 5125) {
      values.push_back(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
    } else if (componentType == 5123) {
      values.push_back(uint32_t(at[0]) | uint32_t(at[1]) << 8);
    } else {
      values.push_back(at[0]);
    }
  }
  return values;
}

// Each row is a 0 filter byte then RGBA pixels, red x·60 and green y·60 cut to a byte, so 2×2
// gives 18 raw bytes; compress writes the zlib stream IDAT holds.
std::vector<unsigned char> makePng(int width, int height) {
  std::vector<unsigned char> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      raw.insert(raw.end(), {static_cast<unsigned char>(x * 60), static_cast<unsigned char>(y * 60), 200, 255});
    }
  }
  uLongf packedLength = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packedLength);
  compress(packed.data(), &packedLength, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packedLength);

  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  appendUint32BigEndian(header, static_cast<uint32_t>(width));
  appendUint32BigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  appendPngChunk(png, "IHDR", header);
  appendPngChunk(png, "IDAT", packed);
  appendPngChunk(png, "IEND", {});
  return png;
}

// The arrays are static, so they live for the whole run; the unit square is two triangles 0,1,2
// and 0,2,3, put under a new node in the default scene.
GLTF::Primitive* addQuad(GLTF::Asset& asset) {
  static const float positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  static const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
  auto* primitive = asset.create<GLTF::Primitive>();
  primitive->attributes["POSITION"] =
      asset.create<GLTF::Accessor>(GLTF::Accessor::Type::VEC3, GLTF::Constants::WebGL::FLOAT,
                                   reinterpret_cast<const unsigned char*>(positions), 4,
                                   GLTF::Constants::WebGL::ARRAY_BUFFER);
  primitive->indices =
      asset.create<GLTF::Accessor>(GLTF::Accessor::Type::SCALAR, GLTF::Constants::WebGL::UNSIGNED_SHORT,
                                   reinterpret_cast<const unsigned char*>(indices), 6,
                                   GLTF::Constants::WebGL::ELEMENT_ARRAY_BUFFER);
  auto* mesh = asset.create<GLTF::Mesh>();
  mesh->primitives.push_back(primitive);
  auto* node = asset.create<GLTF::Node>();
  node->mesh = mesh;
  asset.getDefaultScene()->nodes.push_back(node);
  return primitive;
}

// Packing comes first because writeJSON refuses unpacked data; the object closes and the JSON
// parses only when writing succeeds, leaving text as "{" otherwise.
bool writeAssetJson(GLTF::Asset& asset, const COLLADA2GLTF::Options& options, rapidjson::Document& json,
                    std::string& text, std::string& error) {
  asset.packAccessors();
  asset.packImages();
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  const bool written = asset.writeJSON(writer, options, &error);
  if (written) writer.EndObject();
  text = buffer.GetString();
  if (written) json.Parse(text.c_str());
  return written;
}

// packAccessors returns the buffer that packGLB turns into the BIN chunk; a refusal records a test
// failure and returns no bytes.
std::vector<unsigned char> writeAssetGlb(GLTF::Asset& asset) {
  GLTF::Buffer* buffer = asset.packAccessors();
  asset.packImages();
  COLLADA2GLTF::Options options;
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  writer.StartObject();
  std::string error;
  const bool written = asset.writeJSON(writer, options, &error);
  EXPECT_TRUE(written) << error;
  if (!written) return {};
  writer.EndObject();
  return GLTF::packGLB(text.GetString(), buffer);
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Two random numbers make the folder name unlikely to clash; nothing removes it afterwards.
std::string makeTempFolder() {
  std::random_device random;
  const auto folder = std::filesystem::temp_directory_path() /
                      ("velmor-gltf-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(folder);
  return folder.string();
}

// Needs the variable set, the script file with node_modules/gltf-validator beside it, and node
// runnable; otherwise whyNot says which is missing and the result is empty.
std::string validatorScript(std::string& whyNot) {
  const char* script = std::getenv("VELMOR_GLTF_VALIDATOR");
  if (script == nullptr || *script == '\0') {
    whyNot = "VELMOR_GLTF_VALIDATOR is not set";
    return {};
  }
  const auto modules = std::filesystem::path(script).parent_path() / "node_modules" / "gltf-validator";
  if (!std::filesystem::exists(script) || !std::filesystem::exists(modules)) {
    whyNot = std::string("the glTF validator is not installed (run scripts/prepare-test-env.sh): ") + script;
    return {};
  }
  if (std::system("node --version >/dev/null 2>&1") != 0) {
    whyNot = "node is not installed";
    return {};
  }
  return script;
}

ValidatorRun runValidator(const std::string& script, const std::string& file) {
  ValidatorRun run;
  // Both paths are shell-quoted, and stderr joins stdout so the report holds everything.
  const std::string command = "node " + shellQuote(script) + " " + shellQuote(file) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) run.report.append(chunk, n);
  const int status = pclose(pipe);
  // A process that did not exit normally gets exit code -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  rapidjson::Document report;
  report.Parse(run.report.c_str());
  // numErrors is read only when the whole output parses as a JSON object with issues; if popen
  // fails, run comes back as constructed.
  if (!report.HasParseError() && report.IsObject() && report.HasMember("issues")) {
    run.numErrors = report["issues"]["numErrors"].GetInt();
  }
  return run;
}

}  // namespace gltftest

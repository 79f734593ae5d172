// Test helpers: a glb reader written apart from the writer (it decodes the
// bytes by the container's and accessors' own rules), a tiny PNG encoder,
// and the Khronos validator run on a written file.
#pragma once

#include <gltf/GLTFAsset.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace gltftest {

struct GlbFile {
  bool ok = false;
  std::string problem;
  rapidjson::Document json;
  std::string jsonText;
  std::vector<unsigned char> bin;
  bool hasBinChunk = false;
};

// Splits a glb into its JSON and BIN chunks, checking the header and padding.
GlbFile readGlb(const std::vector<unsigned char>& bytes);

// The components of every element of accessor i, decoded from the BIN chunk.
std::vector<double> decodeAccessor(const GlbFile& glb, int accessor);

// A width x height RGBA PNG file.
std::vector<unsigned char> makePng(int width, int height);

// A node in the default scene with a one-primitive mesh: a quad of four
// positions and six 16-bit indices. Returns the primitive.
GLTF::Primitive* addQuad(GLTF::Asset& asset);

// Packs the asset and parses the JSON it writes; false with the reason when
// the asset refuses to be written (text then holds what the writer got).
bool writeAssetJson(GLTF::Asset& asset, const COLLADA2GLTF::Options& options, rapidjson::Document& json,
                    std::string& text, std::string& error);

// Packs, serializes and wraps an asset in a glb; fails the test on refusal.
std::vector<unsigned char> writeAssetGlb(GLTF::Asset& asset);

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
// A fresh folder for one test's files.
std::string makeTempFolder();

struct ValidatorRun {
  int exitCode = -1;
  int numErrors = -1;
  std::string report;
};

// Path of validate.js, or empty with the reason when it cannot run here.
std::string validatorScript(std::string& whyNot);
ValidatorRun runValidator(const std::string& script, const std::string& file);

}  // namespace gltftest

// Under CI the validator must be there: a missing one fails the test;
// elsewhere the test is skipped.
#define REQUIRE_GLTF_VALIDATOR(script)                                        \
  std::string script;                                                         \
  {                                                                           \
    std::string whyNot;                                                       \
    script = gltftest::validatorScript(whyNot);                               \
    if (script.empty()) {                                                     \
      const char* ci = std::getenv("CI");                                     \
      if (ci != nullptr && std::string(ci) == "true") FAIL() << whyNot;       \
      GTEST_SKIP() << whyNot;                                                 \
    }                                                                         \
  }

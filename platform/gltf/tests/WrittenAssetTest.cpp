// Small assets written as glb: each passes the Khronos validator and reads
// back, through a reader that shares nothing with the writer, with exactly
// the data it was built from.
#include "GltfTestSupport.h"

#include <gltf/GLB.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

using GLTF::Accessor;
using GLTF::Constants::WebGL;

// What one accessor of the written file must hold.
struct Expected {
  // Name of the written mesh whose primitive holds the accessor; the read-back test finds it with
  // findMesh, so it must be unique among named meshes.
  std::string mesh;
  // Position of the primitive in that mesh's primitives list, not an accessor index.
  int primitive;
  std::string semantic;  // an attribute, or "indices"
  // The accessor's components in order, widened to double so they compare exactly with what
  // gltftest::decodeAccessor returns.
  std::vector<double> values;
};

// One parameter of the WrittenAsset suite: the name becomes the test-name suffix and the file
// name, and build fills both the asset and the list of accessors it must contain.
struct AssetCase {
  const char* name;
  std::function<void(GLTF::Asset&, std::vector<Expected>&)> build;
};

// The bytes of data are handed over as they are, so T must match componentType (float for FLOAT,
// uint16_t or uint32_t for the index types).
template <class T>
Accessor* makeAccessor(GLTF::Asset& asset, Accessor::Type type, WebGL componentType, const std::vector<T>& data,
                       WebGL target) {
  // Elements per accessor, from the flat list: quadPositions has 12 floats, so as VEC3 it gives
  // count 4.
  const int count = static_cast<int>(data.size()) / Accessor::getNumberOfComponents(type);
  return asset.create<Accessor>(type, componentType, reinterpret_cast<const unsigned char*>(data.data()), count,
                                target);
}

// Adds an attribute to the primitive and records what the file must hold.
template <class T>
void addAttribute(GLTF::Asset& asset, GLTF::Primitive* primitive, const std::string& semantic, Accessor::Type type,
                  const std::vector<T>& data, std::vector<Expected>& expected, const std::string& mesh, int index) {
  // Attributes are always written as FLOAT, so every attribute vector passed in here is float.
  primitive->attributes[semantic] = makeAccessor(asset, type, WebGL::FLOAT, data, WebGL::ARRAY_BUFFER);
  // The expectation is taken from the same vector that was written, so the read-back compares
  // exactly what went in.
  expected.push_back({mesh, index, semantic, std::vector<double>(data.begin(), data.end())});
}

// Indices for primitive number index of the named mesh; the component type follows the width of T.
template <class T>
void setIndices(GLTF::Asset& asset, GLTF::Primitive* primitive, const std::vector<T>& indices,
                std::vector<Expected>& expected, const std::string& mesh, int index) {
  // 2-byte elements become UNSIGNED_SHORT and anything else UNSIGNED_INT; the read-back test
  // checks this choice against the largest index.
  const WebGL type = sizeof(T) == 2 ? WebGL::UNSIGNED_SHORT : WebGL::UNSIGNED_INT;
  // Indices go to an ELEMENT_ARRAY_BUFFER view, attributes to ARRAY_BUFFER ones, so the two never
  // share a bufferView.
  primitive->indices = makeAccessor(asset, Accessor::Type::SCALAR, type, indices, WebGL::ELEMENT_ARRAY_BUFFER);
  expected.push_back({mesh, index, "indices", std::vector<double>(indices.begin(), indices.end())});
}

// The up-axis root of an exported model: (x, y, z) becomes (x, z, -y).
GLTF::Node* addUpAxisRoot(GLTF::Asset& asset) {
  // Node of the default scene that every mesh node of a case hangs below.
  auto* root = asset.create<GLTF::Node>();
  root->name = "Z_UP";
  // glTF reads these sixteen numbers column by column, so the columns are (1,0,0), (0,0,-1) and
  // (0,1,0): the point (0,0,1) goes to (0,1,0) and (0,1,0) goes to (0,0,-1).
  root->matrix = std::array<float, 16>{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  asset.getDefaultScene()->nodes.push_back(root);
  return root;
}

// A child of parent showing mesh, moved by (x, 2.5, -7); the last four column-major elements hold
// the translation.
GLTF::Node* addMeshNode(GLTF::Asset& asset, GLTF::Node* parent, GLTF::Mesh* mesh, float x) {
  auto* node = asset.create<GLTF::Node>();
  node->matrix = std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 2.5f, -7, 1};
  node->mesh = mesh;
  parent->children.push_back(node);
  return node;
}

// A double-sided Phong material with shared defaults; callers change diffuse, emission,
// transparency or the texture afterwards.
GLTF::MaterialCommon* makeMaterial(GLTF::Asset& asset, const std::string& name) {
  auto* material = asset.create<GLTF::MaterialCommon>();
  material->name = name;
  material->technique = GLTF::MaterialCommon::Technique::PHONG;
  material->doubleSided = true;
  material->values.ambient = {0.2f, 0.2f, 0.2f, 1};
  material->values.emission = {0, 0, 0, 1};
  material->values.specular = {0.5f, 0.5f, 0.5f, 1};
  material->values.shininess = 20;
  return material;
}

// A mesh of the given name with one empty primitive.
GLTF::Primitive* addMesh(GLTF::Asset& asset, GLTF::Mesh*& mesh, const std::string& name) {
  // Created through the asset, which holds the objects the writer later serialises.
  mesh = asset.create<GLTF::Mesh>();
  mesh->name = name;
  mesh->primitives.push_back(asset.create<GLTF::Primitive>());
  // The new primitive has no attributes yet; callers fill it through addAttribute and setIndices
  // with primitive index 0.
  return mesh->primitives.back();
}

// Four vertices with z values 0, 0, 0.5 and -0.25, so the POSITION min and max checks see a z
// range of -0.25 to 0.5 rather than zeros.
const std::vector<float> quadPositions = {0, 0, 0, 10, 0, 0, 10, 10, 0.5f, 0, 10, -0.25f};
const std::vector<float> quadTexcoords = {0, 1, 1, 1, 1, 0, 0, 0};
// Two triangles over the four quad vertices.
const std::vector<uint16_t> quadIndices = {0, 1, 2, 0, 2, 3};

void buildTriangles(GLTF::Asset& asset, std::vector<Expected>& expected) {
  GLTF::Mesh* mesh = nullptr;
  GLTF::Primitive* primitive = addMesh(asset, mesh, "quad");
  addAttribute(asset, primitive, "POSITION", Accessor::Type::VEC3, quadPositions, expected, "quad", 0);
  // One normal per vertex; the third, (0, 0.6, 0.8), also has length 1.
  addAttribute(asset, primitive, "NORMAL", Accessor::Type::VEC3, std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0.6f, 0.8f, 0, 0, 1},
               expected, "quad", 0);
  addAttribute(asset, primitive, "TEXCOORD_0", Accessor::Type::VEC2, quadTexcoords, expected, "quad", 0);
  setIndices(asset, primitive, quadIndices, expected, "quad", 0);
  primitive->material = makeMaterial(asset, "plain");
  // These change the material after makeMaterial has filled in its defaults.
  primitive->material->values.diffuse = {0.8f, 0.2f, 0.1f, 1};
  primitive->material->values.emission = {0.1f, 0, 0, 1};
  // The node is a child of the up-axis root, three units along x.
  addMeshNode(asset, addUpAxisRoot(asset), mesh, 3);
}

void buildTextured(GLTF::Asset& asset, std::vector<Expected>& expected) {
  // A sampler shared by every texture of the case.
  asset.globalSampler->minFilter = WebGL::LINEAR;
  // A single 4 by 4 PNG that both textures point to.
  auto* image = asset.create<GLTF::Image>(gltftest::makePng(4, 4));
  GLTF::Node* root = addUpAxisRoot(asset);
  for (const char* name : {"wall", "roof"}) {
      GLTF::Mesh* mesh = nullptr;
    GLTF::Primitive* primitive = addMesh(asset, mesh, name);
    addAttribute(asset, primitive, "POSITION", Accessor::Type::VEC3, quadPositions, expected, name, 0);
    addAttribute(asset, primitive, "TEXCOORD_0", Accessor::Type::VEC2, quadTexcoords, expected, name, 0);
    setIndices(asset, primitive, quadIndices, expected, name, 0);
    auto* texture = asset.create<GLTF::Texture>();
    texture->source = image;
    texture->sampler = asset.globalSampler;
    primitive->material = makeMaterial(asset, name);
    primitive->material->values.diffuseTexture = texture;
    // The wall sits at x = 0 and the roof at x = 20, chosen from the first letter of the name.
    addMeshNode(asset, root, mesh, name[0] == 'w' ? 0 : 20);
  }
}

// 65540 vertices: the indices need 32 bits.
void buildWideIndices(GLTF::Asset& asset, std::vector<Expected>& expected) {
  // 32770 columns with two vertices each gives 65540 vertices; the last quad starts at c = 32768,
  // so its top index is 2·32768 + 3 = 65539, more than 65535.
  const uint32_t columns = 32770;
  std::vector<float> positions;
  std::vector<uint32_t> indices;
  for (uint32_t c = 0; c < columns; ++c) {
    // Vertex 2c is at height 0 and 2c + 1 at height 1 in column c.
    positions.insert(positions.end(), {float(c), 0, 0, float(c), 1, 0});
    // Each pair of neighbouring columns gives two triangles, so there are 32769 quads and 196614
    // indices.
    if (c + 1 < columns) indices.insert(indices.end(), {2 * c, 2 * c + 2, 2 * c + 1, 2 * c + 1, 2 * c + 2, 2 * c + 3});
  }
  GLTF::Mesh* mesh = nullptr;
  GLTF::Primitive* primitive = addMesh(asset, mesh, "strip of quads");
  // mesh->name was set by addMesh, so the expectations use the same name the file holds.
  addAttribute(asset, primitive, "POSITION", Accessor::Type::VEC3, positions, expected, mesh->name, 0);
  setIndices(asset, primitive, indices, expected, mesh->name, 0);
  addMeshNode(asset, addUpAxisRoot(asset), mesh, 0);
}

void buildBatchIds(GLTF::Asset& asset, std::vector<Expected>& expected) {
  GLTF::Mesh* mesh = nullptr;
  GLTF::Primitive* primitive = addMesh(asset, mesh, "buildings");
  addAttribute(asset, primitive, "POSITION", Accessor::Type::VEC3, quadPositions, expected, "buildings", 0);
  // One RGB colour per vertex: the first two vertices are red, the last two light blue.
  addAttribute(asset, primitive, "COLOR_0", Accessor::Type::VEC3,
               std::vector<float>{1, 0, 0, 1, 0, 0, 0, 0.5f, 1, 0, 0.5f, 1}, expected, "buildings", 0);
  // The first two vertices get batch id 0 and the last two batch id 1.
  addAttribute(asset, primitive, "_BATCHID", Accessor::Type::SCALAR, std::vector<float>{0, 0, 1, 1}, expected,
               "buildings", 0);
  setIndices(asset, primitive, quadIndices, expected, "buildings", 0);
  primitive->material = makeMaterial(asset, "glass");
  // Transparency here goes with a diffuse alpha of 0.5.
  primitive->material->transparent = true;
  primitive->material->values.diffuse = {0.3f, 0.6f, 0.9f, 0.5f};
  addMeshNode(asset, addUpAxisRoot(asset), mesh, 1);
}

// Two meshes, the first with two primitives of different modes, below a
// small hierarchy; names in Chinese.
void buildSeveral(GLTF::Asset& asset, std::vector<Expected>& expected) {
  GLTF::Node* root = addUpAxisRoot(asset);
  // Built by hand instead of with addMesh because this mesh holds two primitives.
  auto* first = asset.create<GLTF::Mesh>();
  first->name = "建筑";
  auto* triangles = asset.create<GLTF::Primitive>();
  // Primitive index 0 here and 1 for points below must match their order in first->primitives.
  addAttribute(asset, triangles, "POSITION", Accessor::Type::VEC3, quadPositions, expected, first->name, 0);
  // Three 16-bit indices end off the 4-byte grid: the next data must not.
  setIndices(asset, triangles, std::vector<uint16_t>{0, 1, 2}, expected, first->name, 0);
  // A second primitive that has positions but no indices.
  auto* points = asset.create<GLTF::Primitive>();
  points->mode = GLTF::Primitive::Mode::POINTS;
  addAttribute(asset, points, "POSITION", Accessor::Type::VEC3, std::vector<float>{1, 2, 3, -4, -5, -6}, expected,
               first->name, 1);
  // The order set here is the order the expectations recorded: triangles first, then points.
  first->primitives = {triangles, points};
  auto* second = asset.create<GLTF::Mesh>();
  second->name = "道路";
  auto* strip = asset.create<GLTF::Primitive>();
  strip->mode = GLTF::Primitive::Mode::TRIANGLE_STRIP;
  addAttribute(asset, strip, "POSITION", Accessor::Type::VEC3, quadPositions, expected, second->name, 0);
  setIndices(asset, strip, std::vector<uint16_t>{0, 1, 3, 2}, expected, second->name, 0);
  second->primitives = {strip};
  // Both primitives share one material object.
  strip->material = triangles->material = makeMaterial(asset, "石材");
  // The first mesh's node also serves as parent of one of the two nodes that show the second mesh.
  GLTF::Node* parent = addMeshNode(asset, root, first, 0);
  addMeshNode(asset, parent, second, 5);
  // The second mesh is shown twice: below the first mesh's node at x = 5 and directly below the
  // root at x = 9.
  addMeshNode(asset, root, second, 9);
}

// Only the default scene is created and no expectation is recorded, so the read-back test takes
// its empty branch.
void buildEmpty(GLTF::Asset& asset, std::vector<Expected>&) { asset.getDefaultScene(); }

// Keeps the case name, not its bytes, in the test listing.
void PrintTo(const AssetCase& assetCase, std::ostream* out) { *out << assetCase.name; }

// Each name becomes a test-name suffix through the generator at the end, so it may hold only
// letters, digits and underscores.
const AssetCase assetCases[] = {
    {"TrianglesWithNormalsAndTexcoords", buildTriangles},
    {"TexturedWithEmbeddedPng", buildTextured},
    {"ThirtyTwoBitIndices", buildWideIndices},
    {"BatchIdsAndColours", buildBatchIds},
    {"SeveralMeshesAndPrimitives", buildSeveral},
    {"Empty", buildEmpty},
};

// Every test of the suite builds its case and writes the glb afresh in SetUp, so each test works
// on its own bytes.
class WrittenAsset : public testing::TestWithParam<AssetCase> {
 protected:
  void SetUp() override {
    // Fills the asset and the expectations in one pass; the expectations are only kept, never
    // written.
    GetParam().build(asset, expected);
    // Both tests look only at these bytes, never at the asset again.
    glbBytes = gltftest::writeAssetGlb(asset);
  }

  GLTF::Asset asset;
  std::vector<Expected> expected;
  std::vector<unsigned char> glbBytes;
};

TEST_P(WrittenAsset, PassesTheKhronosValidator) {
  REQUIRE_GLTF_VALIDATOR(script);
  const std::string folder = gltftest::makeTempFolder();
  // One file per case, named after it, so a failing report points to the case.
  const std::string file = folder + "/" + GetParam().name + ".glb";
  gltftest::writeFile(file, glbBytes);
  const gltftest::ValidatorRun run = gltftest::runValidator(script, file);
  // The report is printed only when a check fails.
  EXPECT_EQ(run.exitCode, 0) << run.report;
  EXPECT_EQ(run.numErrors, 0) << run.report;
  // EXPECT does not stop the test, so the folder is removed even after a failed check.
  std::filesystem::remove_all(folder);
}

// Returns the first mesh whose name matches, skipping unnamed meshes, and nullptr when none
// matches.
const rapidjson::Value* findMesh(const rapidjson::Document& json, const std::string& name) {
  for (const auto& mesh : json["meshes"].GetArray()) {
    if (mesh.HasMember("name") && name == mesh["name"].GetString()) return &mesh;
  }
  return nullptr;
}

TEST_P(WrittenAsset, ReadsBackWithTheDataItWasBuiltFrom) {
  const gltftest::GlbFile glb = gltftest::readGlb(glbBytes);
  ASSERT_TRUE(glb.ok) << glb.problem;
  // The whole file length must be a multiple of 8.
  EXPECT_EQ(glbBytes.size() % 8, 0u);
  const auto& json = glb.json;
  EXPECT_STREQ(json["asset"]["version"].GetString(), "2.0");
  // With no expectations the file must have neither a BIN chunk nor a buffers array.
  if (expected.empty()) {
    EXPECT_FALSE(glb.hasBinChunk);
    EXPECT_FALSE(json.HasMember("buffers"));
    return;
  }
  ASSERT_TRUE(glb.hasBinChunk);
  ASSERT_EQ(json["buffers"].Size(), 1u);
  // No uri: the single buffer is the BIN chunk of the glb itself.
  EXPECT_FALSE(json["buffers"][0].HasMember("uri"));
  // Together with the next check this allows 0 to 3 bytes of padding: for a byteLength of 6 the
  // chunk may hold 6 to 9 bytes.
  EXPECT_LE(json["buffers"][0]["byteLength"].GetUint64(), glb.bin.size());
  EXPECT_GT(json["buffers"][0]["byteLength"].GetUint64() + 4, glb.bin.size());
  // Every bufferView starts on a 4-byte boundary, which the three 16-bit indices of buildSeveral
  // put to the test.
  for (const auto& view : json["bufferViews"].GetArray()) EXPECT_EQ(view["byteOffset"].GetUint64() % 4, 0u);

  for (const Expected& want : expected) {
    // Labels any failure below with the mesh and semantic being checked.
    SCOPED_TRACE(want.mesh + " " + want.semantic);
    const rapidjson::Value* mesh = findMesh(json, want.mesh);
    ASSERT_NE(mesh, nullptr);
    const auto& primitive = (*mesh)["primitives"][want.primitive];
    // For "indices" the accessor index comes from the primitive itself; otherwise from its
    // attributes map under the semantic.
    const int index = want.semantic == "indices" ? primitive["indices"].GetInt()
                                                 : primitive["attributes"][want.semantic.c_str()].GetInt();
    // An exact comparison of every component after decoding from the BIN chunk.
    EXPECT_EQ(gltftest::decodeAccessor(glb, index), want.values);
    const auto& accessor = json["accessors"][index];
    if (want.semantic == "POSITION") {
      ASSERT_TRUE(accessor.HasMember("min") && accessor.HasMember("max"));
      // For each axis c the expected bound runs over every third value from c: for quadPositions z
      // is 0, 0, 0.5, -0.25, giving min -0.25 and max 0.5.
      for (int c = 0; c < 3; ++c) {
        double low = want.values[c], high = want.values[c];
        for (size_t i = c; i < want.values.size(); i += 3) {
          low = std::min(low, want.values[i]);
          high = std::max(high, want.values[i]);
        }
        // Exact equality: the bounds must come out as the very float values that were written.
        EXPECT_EQ(accessor["min"][c].GetDouble(), low);
        EXPECT_EQ(accessor["max"][c].GetDouble(), high);
      }
    }
    if (want.semantic == "indices") {
      // 65535 is the largest value a 16-bit index holds; only buildWideIndices goes above it, with
      // 65539.
      const bool wide = *std::max_element(want.values.begin(), want.values.end()) > 65535;
      // 5125 and 5123 are the GL codes of UNSIGNED_INT and UNSIGNED_SHORT, matching the choice in
      // setIndices.
      EXPECT_EQ(accessor["componentType"].GetInt(), wide ? 5125 : 5123);
    }
  }
}

// The harness itself must see errors: a glb whose primitive names an
// accessor that does not exist is reported.
TEST(ValidatorHarness, ReportsErrorsOfABrokenFile) {
  REQUIRE_GLTF_VALIDATOR(script);
  // POSITION names accessor 3, but the file has no accessors at all.
  const std::string json = R"({"asset":{"version":"2.0"},"meshes":[{"primitives":[{"attributes":{"POSITION":3}}]}]})";
  const std::string folder = gltftest::makeTempFolder();
  // A glb from the JSON alone, with no binary data.
  gltftest::writeFile(folder + "/broken.glb", GLTF::packGLB(json, nullptr));
  const gltftest::ValidatorRun run = gltftest::runValidator(script, folder + "/broken.glb");
  // The test expects exit code 1 and at least one counted error for a file with errors.
  EXPECT_EQ(run.exitCode, 1) << run.report;
  EXPECT_GT(run.numErrors, 0) << run.report;
  std::filesystem::remove_all(folder);
}

// The validator finds the glb inside a b3dm from the header's table lengths,
// and refuses a header that does not match the file.
TEST(ValidatorHarness, ValidatesTheGlbInsideAB3dm) {
  REQUIRE_GLTF_VALIDATOR(script);
  GLTF::Asset asset;
  gltftest::addQuad(asset);
  const std::vector<unsigned char> glb = gltftest::writeAssetGlb(asset);
  // The spaces pad the JSON to 24 bytes, so the glb starts at 28 + 24 = 52 bytes.
  const std::string featureTable = R"({"BATCH_LENGTH":0}      )";  // 24 bytes: the glb starts at 52
  auto b3dm = [&](uint32_t byteLength) {
    // The b3dm header: the magic, then six 32-bit fields for version, total length, feature table
    // JSON length and three zero lengths.
    std::vector<unsigned char> bytes = {'b', '3', 'd', 'm'};
    for (uint32_t field : {1u, byteLength, uint32_t(featureTable.size()), 0u, 0u, 0u}) {
      // Each field is written least significant byte first.
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(field >> shift));
    }
    bytes.insert(bytes.end(), featureTable.begin(), featureTable.end());
    bytes.insert(bytes.end(), glb.begin(), glb.end());
    return bytes;
  };
  // Header, feature table and glb: the true total length of the file.
  const uint32_t length = static_cast<uint32_t>(28 + featureTable.size() + glb.size());
  const std::vector<unsigned char> whole = b3dm(length);
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
    int exitCode;
  } cases[] = {
      {"whole.b3dm", whole, 0},
      {"wrong-length.b3dm", b3dm(length + 8), 2},
      {"header-only.b3dm", std::vector<unsigned char>(whole.begin(), whole.begin() + 20), 2},
  };
  const std::string folder = gltftest::makeTempFolder();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gltftest::writeFile(folder + "/" + c.name, c.bytes);
    const gltftest::ValidatorRun run = gltftest::runValidator(script, folder + "/" + c.name);
    // The test expects exit code 2 for both refused files and checks the error count only when the
    // file is accepted.
    EXPECT_EQ(run.exitCode, c.exitCode) << run.report;
    if (c.exitCode == 0) {
      EXPECT_EQ(run.numErrors, 0) << run.report;
    }
  }
  std::filesystem::remove_all(folder);
}

// Tests are named by the case name, for example
// Assets/WrittenAsset.PassesTheKhronosValidator/Empty.
INSTANTIATE_TEST_SUITE_P(Assets, WrittenAsset, testing::ValuesIn(assetCases),
                         [](const testing::TestParamInfo<AssetCase>& info) { return std::string(info.param.name); });

}  // namespace

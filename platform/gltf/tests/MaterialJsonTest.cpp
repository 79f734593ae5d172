// How materials, textures, images, samplers and names are written.
#include "GltfTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Copies a JSON array into doubles so that a whole factor can be compared in one EXPECT_EQ; each
// element must be a number, since GetDouble is called on every one.
std::vector<double> numbers(const rapidjson::Value& array) {
  std::vector<double> values;
  for (const auto& value : array.GetArray()) values.push_back(value.GetDouble());
  return values;
}

TEST(MaterialJson, CommonMaterialsBecomeMetallicRoughness) {
  // An empty expected vector means the member must be absent, so presence and value are checked
  // together in one comparison.
  struct Case {
    const char* name;
    bool transparent;
    bool doubleSidedOption;
    std::optional<GLTF::MaterialCommon::Color> diffuse;
    std::optional<GLTF::MaterialCommon::Color> emission;
    std::vector<double> baseColor;  // empty: no factor written
    std::vector<double> emissive;   // empty: none written
  };
  // The second case shows clamping: diffuse (1.5, -0.5, 0.5, 0.5) is expected as (1, 0, 0.5, 0.5),
  // and emission (0.25, 2, 0, 1) as the three-component (0.25, 1, 0) with its alpha dropped. The
  // third has no diffuse, so no baseColorFactor is written, and a black emission, so no
  // emissiveFactor either.
  const Case cases[] = {
      {"opaque with diffuse", false, false, GLTF::MaterialCommon::Color{0.5f, 0.25f, 1, 1}, std::nullopt,
       {0.5, 0.25, 1, 1}, {}},
      {"transparent, colours clamped", true, true, GLTF::MaterialCommon::Color{1.5f, -0.5f, 0.5f, 0.5f},
       GLTF::MaterialCommon::Color{0.25f, 2, 0, 1}, {1, 0, 0.5, 0.5}, {0.25, 1, 0}},
      {"black emission left out", false, true, std::nullopt, GLTF::MaterialCommon::Color{0, 0, 0, 1}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GLTF::Asset asset;
    GLTF::Primitive* primitive = gltftest::addQuad(asset);
    auto* material = asset.create<GLTF::MaterialCommon>();
    material->name = c.name;
    material->transparent = c.transparent;
    material->values.diffuse = c.diffuse;
    material->values.emission = c.emission;
    // Ambient, specular and shininess are set in every case, while the checks look only at
    // diffuse, emission, transparency and double-sidedness.
    material->values.ambient = {0.1f, 0.1f, 0.1f, 1};
    material->values.specular = {1, 1, 1, 1};
    material->values.shininess = 50;
    primitive->material = material;
    COLLADA2GLTF::Options options;
    // doubleSided in the output follows this writer option, not anything set on the material.
    options.doubleSided = c.doubleSidedOption;

    rapidjson::Document json;
    std::string text, error;
    ASSERT_TRUE(gltftest::writeAssetJson(asset, options, json, text, error)) << error;
    const auto& written = json["materials"][0];
    EXPECT_STREQ(written["name"].GetString(), c.name);
    const auto& pbr = written["pbrMetallicRoughness"];
    EXPECT_EQ(pbr["metallicFactor"].GetDouble(), 0);
    EXPECT_FALSE(pbr.HasMember("baseColorTexture"));
    EXPECT_EQ(pbr.HasMember("baseColorFactor") ? numbers(pbr["baseColorFactor"]) : std::vector<double>(), c.baseColor);
    EXPECT_EQ(written.HasMember("emissiveFactor") ? numbers(written["emissiveFactor"]) : std::vector<double>(),
              c.emissive);
    // A transparent material must carry alphaMode BLEND; an opaque one leaves alphaMode out
    // entirely.
    EXPECT_EQ(written.HasMember("alphaMode"), c.transparent);
    if (c.transparent) {
      EXPECT_STREQ(written["alphaMode"].GetString(), "BLEND");
    }
    EXPECT_EQ(written.HasMember("doubleSided"), c.doubleSidedOption);
    // The common material must land in core glTF members, so no extension may be declared.
    EXPECT_FALSE(json.HasMember("extensionsUsed"));
  }
}

// Two materials naming one image: one image, two textures, one sampler.
TEST(MaterialJson, TexturesShareTheImageAndTheGlobalSampler) {
  GLTF::Asset asset;
  // Only minFilter is changed on the shared sampler; the written sampler is expected to carry it,
  // along with filter and wrap values the test never set.
  asset.globalSampler->minFilter = GLTF::Constants::WebGL::LINEAR;
  // One image object is shared by both textures, so the writer must emit it once and point both
  // textures at index 0.
  auto* image = asset.create<GLTF::Image>(gltftest::makePng(2, 2));
  for (int i = 0; i < 2; ++i) {
    GLTF::Primitive* primitive = gltftest::addQuad(asset);
    const float texcoords[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    // Each quad gets texture coordinates so that its diffuse texture has something to map with.
    primitive->attributes["TEXCOORD_0"] = asset.create<GLTF::Accessor>(
        GLTF::Accessor::Type::VEC2, GLTF::Constants::WebGL::FLOAT, reinterpret_cast<const unsigned char*>(texcoords),
        4, GLTF::Constants::WebGL::ARRAY_BUFFER);
    auto* texture = asset.create<GLTF::Texture>();
    texture->source = image;
    texture->sampler = asset.globalSampler;
    primitive->material = asset.create<GLTF::MaterialCommon>();
    primitive->material->values.diffuseTexture = texture;
  }

  rapidjson::Document json;
  std::string text, error;
  ASSERT_TRUE(gltftest::writeAssetJson(asset, COLLADA2GLTF::Options(), json, text, error)) << error;
  ASSERT_EQ(json["images"].Size(), 1u);
  EXPECT_STREQ(json["images"][0]["mimeType"].GetString(), "image/png");
  // The image is expected to be stored through a bufferView rather than a uri.
  EXPECT_FALSE(json["images"][0].HasMember("uri"));
  ASSERT_EQ(json["textures"].Size(), 2u);
  for (const auto& texture : json["textures"].GetArray()) {
    EXPECT_EQ(texture["source"].GetInt(), 0);
    EXPECT_EQ(texture["sampler"].GetInt(), 0);
  }
  ASSERT_EQ(json["samplers"].Size(), 1u);
  const auto& sampler = json["samplers"][0];
  EXPECT_EQ(sampler["magFilter"].GetInt(), 9729);
  EXPECT_EQ(sampler["minFilter"].GetInt(), 9729);
  EXPECT_EQ(sampler["wrapS"].GetInt(), 10497);
  EXPECT_EQ(sampler["wrapT"].GetInt(), 10497);
  // The image's bufferView must have no target, because it is neither vertex nor index data. It
  // must also hold exactly the image's bytes.
  const auto& view = json["bufferViews"][json["images"][0]["bufferView"].GetInt()];
  EXPECT_FALSE(view.HasMember("target"));
  EXPECT_EQ(view["byteLength"].GetUint64(), image->data.size());
}

TEST(MaterialJson, ImageTypeComesFromTheBytes) {
  const struct {
    std::vector<unsigned char> bytes;
    const char* mimeType;
  } cases[] = {
      {gltftest::makePng(1, 1), "image/png"},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}, "image/jpeg"},
      {{'G', 'I', 'F', '8', '9', 'a'}, ""},
      {{}, ""},
  };
  // The type is taken from the leading bytes: PNG and JPEG signatures are recognised, while GIF
  // data and empty data leave mimeType empty.
  for (const auto& c : cases) EXPECT_EQ(GLTF::Image(c.bytes).mimeType, c.mimeType);
}

// Names come from model files in any encoding; the JSON holds UTF-8 only.
TEST(MaterialJson, NamesAreWrittenAsUtf8) {
  const struct {
    std::string name;
    std::string written;
  } cases[] = {
      {"Tile_1_L20", "Tile_1_L20"},
      {"建筑 \xF0\x9F\x8F\xA0", "建筑 \xF0\x9F\x8F\xA0"},
      {"\xB2\xE2\xCA\xD4", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // GBK bytes
      {"a\xC0\xAF", "a\xEF\xBF\xBD\xEF\xBF\xBD"},                                    // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                      // surrogate
      {"x\xE5\xBB", "x\xEF\xBF\xBD\xEF\xBF\xBD"},                                    // cut short
  };
  for (const auto& c : cases) {
    GLTF::Asset asset;
    gltftest::addQuad(asset);
    // The name goes on the node that addQuad placed in the default scene.
    asset.getDefaultScene()->nodes[0]->name = c.name;
    rapidjson::Document json;
    std::string text, error;
    ASSERT_TRUE(gltftest::writeAssetJson(asset, COLLADA2GLTF::Options(), json, text, error)) << error;
    // Valid UTF-8 must pass through unchanged. Invalid input must come out as the expected
    // replacement bytes and must not make the write fail.
    EXPECT_EQ(json["nodes"][0]["name"].GetString(), c.written);
  }
}

}  // namespace

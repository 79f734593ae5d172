// An asset that would not be valid glTF is refused with a reason, and the
// caller's JSON writer gets nothing from it.
#include "GltfTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using GLTF::Accessor;
using GLTF::Constants::WebGL;

// The count is floats divided by components per element, so an empty vector gives a count of 0.
Accessor* floatAccessor(GLTF::Asset& asset, Accessor::Type type, std::vector<float> values) {
  const int count = static_cast<int>(values.size()) / Accessor::getNumberOfComponents(type);
  return asset.create<Accessor>(type, WebGL::FLOAT, reinterpret_cast<const unsigned char*>(values.data()), count,
                                WebGL::ARRAY_BUFFER);
}

// spoil breaks one thing in a valid quad asset or its options; reason must appear in the error
// text.
struct RefusalCase {
  const char* fault;
  std::function<void(GLTF::Asset&, GLTF::Primitive*, COLLADA2GLTF::Options&)> spoil;
  const char* reason;  // part of the error text
};

const RefusalCase refusalCases[] = {
    {"position NaN",
     [](GLTF::Asset& asset, GLTF::Primitive* p, COLLADA2GLTF::Options&) {
       // Four vertices, so the counts still agree and only the NaN is at fault.
       p->attributes["POSITION"] = floatAccessor(asset, Accessor::Type::VEC3, {0, 0, 0, 1, NAN, 0, 1, 1, 0, 0, 1, 0});
     },
     "not a finite number"},
    {"texcoord infinite",
     [](GLTF::Asset& asset, GLTF::Primitive* p, COLLADA2GLTF::Options&) {
       // Four texcoords match the four positions, leaving only the infinity at fault.
       p->attributes["TEXCOORD_0"] = floatAccessor(asset, Accessor::Type::VEC2, {0, 0, 1, 0, INFINITY, 1, 0, 1});
     },
     "not a finite number"},
    {"node matrix NaN",
     [](GLTF::Asset& asset, GLTF::Primitive*, COLLADA2GLTF::Options&) {
       asset.getDefaultScene()->nodes[0]->matrix = std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, NAN, 0, 0, 1};
     },
     "not a finite number"},
    {"diffuse NaN",
     [](GLTF::Asset& asset, GLTF::Primitive* p, COLLADA2GLTF::Options&) {
       p->material = asset.create<GLTF::MaterialCommon>();
       p->material->values.diffuse = {NAN, 0, 0, 1};
     },
     "colour"},
    {"index past the vertices",
     [](GLTF::Asset& asset, GLTF::Primitive* p, COLLADA2GLTF::Options&) {
       // The quad has vertices 0 to 3, so index 4 names none.
       const uint16_t indices[] = {0, 1, 4};
       p->indices = asset.create<Accessor>(Accessor::Type::SCALAR, WebGL::UNSIGNED_SHORT,
                                           reinterpret_cast<const unsigned char*>(indices), 3, WebGL::ELEMENT_ARRAY_BUFFER);
     },
     "names no vertex"},
    {"float indices",
     [](GLTF::Asset& asset, GLTF::Primitive* p, COLLADA2GLTF::Options&) {
       const float indices[] = {0, 1, 2};
       p->indices = asset.create<Accessor>(Accessor::Type::SCALAR, WebGL::FLOAT,
                                           reinterpret_cast<const unsigned char*>(indices), 3, WebGL::ELEMENT_ARRAY_BUFFER);
     },
     "not unsigned scalar index data"},
    {"vertex elements off the 4-byte grid",
     [](GLTF::Asset& asset, GLTF::Primitive* p, COLLADA2GLTF::Options&) {
       // An unsigned-byte VEC3 element is 3 bytes, not a multiple of 4.
       const uint8_t colours[12] = {};
       p->attributes["COLOR_0"] = asset.create<Accessor>(Accessor::Type::VEC3, WebGL::UNSIGNED_BYTE, colours, 4,
                                                         WebGL::ARRAY_BUFFER);
     },
     "multiple of 4 bytes"},
    {"attributes of different counts",
     [](GLTF::Asset& asset, GLTF::Primitive* p, COLLADA2GLTF::Options&) {
       // Three texcoords against the quad's four positions.
       p->attributes["TEXCOORD_0"] = floatAccessor(asset, Accessor::Type::VEC2, {0, 0, 1, 0, 1, 1});
     },
     "different counts"},
    {"attribute without elements",
     [](GLTF::Asset& asset, GLTF::Primitive* p, COLLADA2GLTF::Options&) {
       // An empty float list gives an accessor with count 0.
       p->attributes["_BATCHID"] = floatAccessor(asset, Accessor::Type::SCALAR, {});
     },
     "no data in the buffer"},
    {"mode without a glTF number",
     [](GLTF::Asset&, GLTF::Primitive* p, COLLADA2GLTF::Options&) { p->mode = static_cast<GLTF::Primitive::Mode>(-1); },
     "unknown mode"},
    {"mesh without primitives",
     [](GLTF::Asset& asset, GLTF::Primitive*, COLLADA2GLTF::Options&) {
       asset.getDefaultScene()->nodes[0]->mesh->primitives.clear();
     },
     "no primitives"},
    {"image that is no PNG or JPEG",
     [](GLTF::Asset& asset, GLTF::Primitive* p, COLLADA2GLTF::Options&) {
       auto* texture = asset.create<GLTF::Texture>();
       texture->source = asset.create<GLTF::Image>(std::vector<unsigned char>{'G', 'I', 'F', '8', '9', 'a'});
       // Texcoords are supplied so that only the GIF header is at fault.
       p->attributes["TEXCOORD_0"] = floatAccessor(asset, Accessor::Type::VEC2, {0, 0, 1, 0, 1, 1, 0, 1});
       p->material = asset.create<GLTF::MaterialCommon>();
       p->material->values.diffuseTexture = texture;
     },
     "not PNG or JPEG"},
    {"node under two parents",
     [](GLTF::Asset& asset, GLTF::Primitive*, COLLADA2GLTF::Options&) {
       // One node sits under both new scene roots.
       auto* shared = asset.create<GLTF::Node>();
       shared->mesh = asset.getDefaultScene()->nodes[0]->mesh;
       for (int i = 0; i < 2; ++i) {
         auto* parent = asset.create<GLTF::Node>();
         parent->children.push_back(shared);
         asset.getDefaultScene()->nodes.push_back(parent);
       }
     },
     "more than one parent"},
    {"texture without texture coordinates",
     [](GLTF::Asset& asset, GLTF::Primitive* p, COLLADA2GLTF::Options&) {
       // The textured material has no texcoords, since addQuad gives only POSITION.
       auto* texture = asset.create<GLTF::Texture>();
       texture->source = asset.create<GLTF::Image>(gltftest::makePng(1, 1));
       p->material = asset.create<GLTF::MaterialCommon>();
       p->material->values.diffuseTexture = texture;
     },
     "no TEXCOORD_0"},
    {"glTF 1.0 asked for",
     [](GLTF::Asset&, GLTF::Primitive*, COLLADA2GLTF::Options& options) { options.version = "1.0"; },
     "only binary glTF 2.0"},
};

TEST(AssetRefusal, InvalidAssetsAreRefusedWithAReason) {
  for (const RefusalCase& c : refusalCases) {
    SCOPED_TRACE(c.fault);
    GLTF::Asset asset;
    COLLADA2GLTF::Options options;
    // addQuad runs first, so the spoil acts on a quad that would pass on its own.
    c.spoil(asset, gltftest::addQuad(asset), options);
    rapidjson::Document json;
    std::string text, error;
    EXPECT_FALSE(gltftest::writeAssetJson(asset, options, json, text, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // writeAssetJson opens the object with "{" and closes it only on success, so "{" alone shows
    // writeJSON wrote nothing once it refused.
    EXPECT_EQ(text, "{");
  }
}

// glTF takes a node matrix only when it is translation, rotation and scale.
TEST(AssetRefusal, NodeMatricesMustBeTranslationRotationScale) {
  // Matrices run column by column: "up axis" maps Y to Z, the scaled rotation keeps its columns
  // orthogonal with lengths 2, 3 and 0.5, and "projective" puts 0.5 in the fourth row of the first
  // column.
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  const struct {
    const char* name;
    std::array<float, 16> matrix;
    bool accepted;
  } cases[] = {
      {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, true},
      {"up axis", {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}, true},
      {"mirror", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, true},
      {"rotation, uneven scale, far translation",
       {2 * c, 2 * s, 0, 0, -3 * s, 3 * c, 0, 0, 0, 0, 0.5f, 0, -2.4e6f, 4.7e6f, 3.5e6f, 1}, true},
      {"shear", {1, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
      {"slight shear, far translation", {1, 0, 0, 0, 0.01f, 1, 0, 0, 0, 0, 1, 0, -2.4e6f, 4.7e6f, 3.5e6f, 1}, false},
      {"shear under a small translation", {1, 0, 0, 0, 0.2f, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1}, false},
      {"one column of zero length", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
      {"zero scale", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 1}, false},
      {"projective", {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
  };
  for (const auto& m : cases) {
    SCOPED_TRACE(m.name);
    GLTF::Asset asset;
    gltftest::addQuad(asset);
    asset.getDefaultScene()->nodes[0]->matrix = m.matrix;
    rapidjson::Document json;
    std::string text, error;
    EXPECT_EQ(gltftest::writeAssetJson(asset, COLLADA2GLTF::Options(), json, text, error), m.accepted) << error;
    if (!m.accepted) {
      EXPECT_NE(error.find("translation, rotation and scale"), std::string::npos) << error;
    }
  }
}

// writeJSON is called without packAccessors, and the error names that call.
TEST(AssetRefusal, UnpackedDataIsRefused) {
  GLTF::Asset asset;
  gltftest::addQuad(asset);
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  std::string error;
  EXPECT_FALSE(asset.writeJSON(writer, COLLADA2GLTF::Options(), &error));
  EXPECT_NE(error.find("packAccessors"), std::string::npos) << error;
}

}  // namespace

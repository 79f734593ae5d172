// Serialization of an asset as glTF 2.0 JSON. Everything is checked before the
// first byte is written, so a refused asset leaves the caller's writer as it was.
#include <gltf/GLTFAsset.h>

#include "AssetGraph.h"
#include "NodeMatrix.h"
#include "Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace GLTF {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// An empty text for a value outside the enum.
const char* typeName(Accessor::Type type) {
  switch (type) {
    case Accessor::Type::SCALAR: return "SCALAR";
    case Accessor::Type::VEC2: return "VEC2";
    case Accessor::Type::VEC3: return "VEC3";
    case Accessor::Type::VEC4: return "VEC4";
    case Accessor::Type::MAT2: return "MAT2";
    case Accessor::Type::MAT3: return "MAT3";
    case Accessor::Type::MAT4: return "MAT4";
  }
  return "";
}

// Takes arrays and vectors alike; each value is widened to double before the test, and an empty
// container passes.
template <class Container>
bool allFinite(const Container& values) {
  return std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); });
}

float clamp01(float value) { return std::min(1.0f, std::max(0.0f, value)); }

// Everything the JSON will refer to, with the checks that keep it valid glTF.
class AssetJson {
 public:
  // The graph is collected once here, so checks, numbering and writing all work on the same lists
  // and agree on every index.
  AssetJson(const Scene* scene, const Buffer* packedBuffer, const COLLADA2GLTF::Options& options)
      : scene(scene), packedBuffer(packedBuffer), options(options), graph(collectAssetGraph(scene)) {}

  // Must succeed before write is called: write looks every reference up with index.at, which
  // throws std::out_of_range for an object check did not number.
  bool check(std::string& error);
  void write(JsonWriter& writer) const;

 private:
  bool checkNodes(std::string& error) const;
  bool checkAccessor(const Accessor* accessor, std::string& error) const;
  bool checkPrimitive(const Primitive* primitive, std::string& error) const;
  bool checkMaterial(const MaterialCommon* material, std::string& error) const;
  void collectBufferViews();

  void writeNode(JsonWriter& writer, const Node* node) const;
  void writeMesh(JsonWriter& writer, const Mesh* mesh) const;
  void writeAccessor(JsonWriter& writer, const Accessor* accessor) const;
  void writeMaterial(JsonWriter& writer, const MaterialCommon* material) const;

  const Scene* scene;
  const Buffer* packedBuffer;
  const COLLADA2GLTF::Options& options;
  AssetGraph graph;
  std::vector<BufferView*> bufferViews;
  std::vector<const Buffer*> buffers;
  // Maps the address of each written object (node, mesh, accessor, buffer view, buffer ...) to its
  // position in its own JSON array; addresses never collide across kinds.
  std::unordered_map<const void*, int> index;
};

// Sets both the object's id and its index entry, numbering in list order from 0.
template <class T>
void numberList(std::unordered_map<const void*, int>& index, const std::vector<T*>& objects) {
  for (size_t i = 0; i < objects.size(); ++i) {
    objects[i]->id = static_cast<int>(i);
    index[objects[i]] = static_cast<int>(i);
  }
}

bool AssetJson::checkNodes(std::string& error) const {
  // Every node may have one parent at most, and the scene's nodes none.
  std::unordered_map<const Node*, int> parents;
  if (scene != nullptr) {
    for (const Node* node : scene->nodes) {
      if (node != nullptr && ++parents[node] > 1) {
        error = "node \"" + node->name + "\" is listed twice in the scene";
        return false;
      }
    }
  }
  // Scene nodes were counted above, so a root that is also some node's child reaches 2 and is
  // refused. Any cycle the scene reaches is refused too, since the node where the walk enters the
  // cycle gets a parent from outside it and one from inside.
  for (const Node* node : graph.nodes) {
    for (const Node* child : node->children) {
      if (child != nullptr && ++parents[child] > 1) {
        error = "node \"" + child->name + "\" is reached from more than one parent";
        return false;
      }
    }
    if (node->matrix) {
      const auto& m = *node->matrix;
      if (!allFinite(m)) {
        error = "node \"" + node->name + "\" has a matrix with a value that is not a finite number";
        return false;
      }
      if (!isTrsDecomposable(m)) {
        error = "node \"" + node->name + "\" has a matrix that is not a translation, rotation and scale";
        return false;
      }
    }
  }
  // Refusing empty meshes and null primitives here lets checkPrimitive and writeMesh use every
  // primitive without a null test.
  for (const Mesh* mesh : graph.meshes) {
    if (mesh->primitives.empty() ||
        std::find(mesh->primitives.begin(), mesh->primitives.end(), nullptr) != mesh->primitives.end()) {
      error = "mesh \"" + mesh->name + "\" has no primitives or an empty one";
      return false;
    }
  }
  return true;
}

bool AssetJson::checkAccessor(const Accessor* accessor, std::string& error) const {
  const BufferView* view = accessor->bufferView;
  if (view == nullptr || view->buffer == nullptr) {
    error = "an accessor has no data in the buffer (empty, or packAccessors was not called)";
    return false;
  }
  // needed is the end of the accessor's last byte inside its view: a VEC3 of FLOAT with count 10
  // and byteOffset 0 needs 120 bytes. The view must also lie inside its buffer. largestIndex and
  // the written JSON rely on these bounds.
  const size_t needed = accessor->byteOffset + accessor->getElementByteLength() * static_cast<size_t>(accessor->count);
  if (accessor->count < 1 || accessor->getElementByteLength() == 0 || needed > view->byteLength ||
      view->byteOffset + view->byteLength > view->buffer->data.size()) {
    error = "an accessor does not fit its buffer view";
    return false;
  }
  // NaN bounds come from computeMinMax for data that is not finite. Accessors without bounds, such
  // as indices, pass because an empty list counts as all finite.
  if (!allFinite(accessor->min) || !allFinite(accessor->max)) {
    error = "an accessor holds a value that is not a finite number";
    return false;
  }
  return true;
}

// The largest index, or -1 when an index names no vertex or is the restart value.
long long largestIndex(const Accessor* indices) {
  const int width = indices->getComponentByteLength();
  const unsigned char* at =
      indices->bufferView->buffer->data.data() + indices->bufferView->byteOffset + indices->byteOffset;
  const uint32_t restart = width == 1 ? 0xFFu : width == 2 ? 0xFFFFu : 0xFFFFFFFFu;
  uint32_t largest = 0;
  for (int i = 0; i < indices->count; ++i, at += width) {
    uint32_t value = 0;
    if (width == 1) value = *at;
    else if (width == 2) {
      uint16_t v;
      std::memcpy(&v, at, 2);
      value = v;
    } else {
      std::memcpy(&value, at, 4);
    }
    if (value == restart) return -1;
    largest = std::max(largest, value);
  }
  return largest;
}

bool AssetJson::checkPrimitive(const Primitive* primitive, std::string& error) const {
  // Mode is an enum class, so a value cast in from outside 0 to 6 is possible; it is caught here.
  const int mode = static_cast<int>(primitive->mode);
  if (mode < 0 || mode > 6) {
    error = "a primitive has the unknown mode " + std::to_string(mode);
    return false;
  }
  if (primitive->attributes.empty()) {
    error = "a primitive has no attributes";
    return false;
  }
  int vertexCount = -1;
  for (const auto& attribute : primitive->attributes) {
    const Accessor* accessor = attribute.second;
    if (accessor == nullptr || accessor->target != Constants::WebGL::ARRAY_BUFFER) {
      error = "attribute " + attribute.first + " is not vertex data";
      return false;
    }
    // For the size rule that follows: VEC3 of UNSIGNED_BYTE has 3-byte elements and is refused,
    // while VEC4 of UNSIGNED_BYTE (4 bytes) passes.
    if (!checkAccessor(accessor, error)) return false;
    // Vertex elements sit on 4-byte boundaries; packed views have no stride.
    if (accessor->getElementByteLength() % 4 != 0) {
      error = "attribute " + attribute.first + " has elements of a size that is not a multiple of 4 bytes";
      return false;
    }
    // vertexCount is set by the first attribute in map order, and every other attribute must match
    // it; it is later the bound for the indices.
    if (vertexCount >= 0 && accessor->count != vertexCount) {
      error = "the attributes of a primitive have different counts (" + attribute.first + ")";
      return false;
    }
    vertexCount = accessor->count;
  }
  // A texture reads the first texture coordinate set.
  if (primitive->material != nullptr && primitive->material->values.diffuseTexture != nullptr &&
      primitive->attributes.count("TEXCOORD_0") == 0) {
    error = "a textured primitive has no TEXCOORD_0";
    return false;
  }
  if (const Accessor* indices = primitive->indices) {
    const auto type = indices->componentType;
    if (indices->type != Accessor::Type::SCALAR || indices->target != Constants::WebGL::ELEMENT_ARRAY_BUFFER ||
        (type != Constants::WebGL::UNSIGNED_BYTE && type != Constants::WebGL::UNSIGNED_SHORT &&
         type != Constants::WebGL::UNSIGNED_INT)) {
      error = "the indices of a primitive are not unsigned scalar index data";
      return false;
    }
    if (!checkAccessor(indices, error)) return false;
    // With vertexCount 4, indices up to 3 pass. A largest index of 4 is refused, as is a restart
    // value, which gives -1.
    const long long largest = largestIndex(indices);
    if (largest < 0 || largest >= vertexCount) {
      error = "an index of a primitive names no vertex";
      return false;
    }
  }
  return true;
}

bool AssetJson::checkMaterial(const MaterialCommon* material, std::string& error) const {
  // Only diffuse and emission are tested because they are the only colours writeMaterial writes.
  for (const auto& color : {material->values.diffuse, material->values.emission}) {
    if (color && !allFinite(*color)) {
      error = "material \"" + material->name + "\" has a colour that is not a finite number";
      return false;
    }
  }
  return true;
}

void AssetJson::collectBufferViews() {
  // A view is added once, however many accessors or images share it. Its buffer is numbered the
  // first time any view refers to it. The views are non-null here because check ran the accessor
  // and image tests first.
  auto add = [this](BufferView* view) {
    if (index.count(view) != 0) return;
    index[view] = static_cast<int>(bufferViews.size());
    bufferViews.push_back(view);
    if (index.count(view->buffer) == 0) {
      index[view->buffer] = static_cast<int>(buffers.size());
      buffers.push_back(view->buffer);
    }
  };
  for (Accessor* accessor : graph.accessors) add(accessor->bufferView);
  for (Image* image : graph.images) add(image->bufferView);
  // Data packed for objects that were dropped afterwards still lies in the
  // BIN chunk, which must then belong to a buffer.
  if (packedBuffer != nullptr && !packedBuffer->data.empty() && index.count(packedBuffer) == 0) {
    index[packedBuffer] = static_cast<int>(buffers.size());
    buffers.push_back(packedBuffer);
  }
  // Views get ids in the order they were added, the same numbers index holds.
  for (size_t i = 0; i < bufferViews.size(); ++i) bufferViews[i]->id = static_cast<int>(i);
}

bool AssetJson::check(std::string& error) {
  // The options are tested first, so an unsupported option is reported even for an asset that
  // would also fail for another reason.
  if (options.version != "2.0" || !options.binary || !options.embeddedTextures) {
    error = "only binary glTF 2.0 with embedded textures can be written";
    return false;
  }
  if (!checkNodes(error)) return false;
  for (const Mesh* mesh : graph.meshes) {
    for (const Primitive* primitive : mesh->primitives) {
      if (!checkPrimitive(primitive, error)) return false;
    }
  }
  for (const MaterialCommon* material : graph.materials) {
    if (!checkMaterial(material, error)) return false;
  }
  for (const Image* image : graph.images) {
    if (image->mimeType.empty() || image->bufferView == nullptr || image->bufferView->buffer == nullptr) {
      error = "image \"" + image->name + "\" is not PNG or JPEG data packed into the buffer";
      return false;
    }
  }
  // Only one buffer can live in the glb's BIN chunk.
  collectBufferViews();
  // With a single buffer, every view's "buffer" is 0.
  if (buffers.size() > 1) {
    error = "the data lies in more than one buffer";
    return false;
  }
  // The lists are numbered only after every test passed, so their objects' ids change only when
  // the asset is written.
  numberList(index, graph.nodes);
  numberList(index, graph.meshes);
  numberList(index, graph.accessors);
  numberList(index, graph.materials);
  numberList(index, graph.textures);
  numberList(index, graph.images);
  numberList(index, graph.samplers);
  return true;
}

// The length is passed explicitly, so zero bytes inside the name are kept.
void writeName(JsonWriter& writer, const Object* object) {
  if (object->name.empty()) return;
  const std::string name = validUtf8(object->name);
  writer.Key("name");
  writer.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
}

// Floats are widened to double for the writer.
void writeFloats(JsonWriter& writer, const char* key, const float* values, size_t count) {
  writer.Key(key);
  writer.StartArray();
  for (size_t i = 0; i < count; ++i) writer.Double(values[i]);
  writer.EndArray();
}

// Members are written only when present. Null children are skipped, as collectAssetGraph skips
// them, so no index lookup misses.
void AssetJson::writeNode(JsonWriter& writer, const Node* node) const {
  writer.StartObject();
  writeName(writer, node);
  if (node->matrix) writeFloats(writer, "matrix", node->matrix->data(), 16);
  if (node->mesh != nullptr) {
    writer.Key("mesh");
    writer.Int(index.at(node->mesh));
  }
  if (!node->children.empty()) {
    writer.Key("children");
    writer.StartArray();
    for (const Node* child : node->children) {
      if (child != nullptr) writer.Int(index.at(child));
    }
    writer.EndArray();
  }
  writer.EndObject();
}

// No null test on primitives, since checkNodes refused any mesh holding one. Mode is always
// written, even the default TRIANGLES (4).
void AssetJson::writeMesh(JsonWriter& writer, const Mesh* mesh) const {
  writer.StartObject();
  writeName(writer, mesh);
  writer.Key("primitives");
  writer.StartArray();
  for (const Primitive* primitive : mesh->primitives) {
    writer.StartObject();
    writer.Key("attributes");
    writer.StartObject();
    for (const auto& attribute : primitive->attributes) {
      writer.Key(attribute.first.c_str(), static_cast<rapidjson::SizeType>(attribute.first.size()));
      writer.Int(index.at(attribute.second));
    }
    writer.EndObject();
    if (primitive->indices != nullptr) {
      writer.Key("indices");
      writer.Int(index.at(primitive->indices));
    }
    if (primitive->material != nullptr) {
      writer.Key("material");
      writer.Int(index.at(primitive->material));
    }
    writer.Key("mode");
    writer.Int(static_cast<int>(primitive->mode));
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
}

// byteOffset is 0 for everything packAccessors packed. min and max appear only when computeMinMax
// filled them, that is for vertex data.
void AssetJson::writeAccessor(JsonWriter& writer, const Accessor* accessor) const {
  writer.StartObject();
  writeName(writer, accessor);
  writer.Key("bufferView");
  writer.Int(index.at(accessor->bufferView));
  writer.Key("byteOffset");
  writer.Uint64(accessor->byteOffset);
  writer.Key("componentType");
  writer.Int(static_cast<int>(accessor->componentType));
  writer.Key("count");
  writer.Int(accessor->count);
  writer.Key("type");
  writer.String(typeName(accessor->type));
  if (!accessor->min.empty() && !accessor->max.empty()) {
    for (const auto& bound : {std::make_pair("min", &accessor->min), std::make_pair("max", &accessor->max)}) {
      writer.Key(bound.first);
      writer.StartArray();
      for (double value : *bound.second) writer.Double(value);
      writer.EndArray();
    }
  }
  writer.EndObject();
}

// Colours are clamped into [0, 1]: a diffuse of (1.2, 0.5, -0.1, 1) is written as (1, 0.5, 0, 1).
// metallicFactor 0 makes the surface non-metal; roughness is left to the glTF default.
void AssetJson::writeMaterial(JsonWriter& writer, const MaterialCommon* material) const {
  const auto& values = material->values;
  writer.StartObject();
  writeName(writer, material);
  writer.Key("pbrMetallicRoughness");
  writer.StartObject();
  if (values.diffuse) {
    float color[4];
    for (int i = 0; i < 4; ++i) color[i] = clamp01((*values.diffuse)[i]);
    writeFloats(writer, "baseColorFactor", color, 4);
  }
  if (values.diffuseTexture != nullptr) {
    writer.Key("baseColorTexture");
    writer.StartObject();
    writer.Key("index");
    writer.Int(index.at(values.diffuseTexture));
    writer.EndObject();
  }
  writer.Key("metallicFactor");
  writer.Int(0);
  writer.EndObject();
  // Emission drops its alpha and is left out when all three clamped values are 0, which is also
  // the glTF default.
  if (values.emission) {
    float color[3];
    for (int i = 0; i < 3; ++i) color[i] = clamp01((*values.emission)[i]);
    if (color[0] != 0 || color[1] != 0 || color[2] != 0) writeFloats(writer, "emissiveFactor", color, 3);
  }
  if (material->transparent) {
    writer.Key("alphaMode");
    writer.String("BLEND");
  }
  // options.doubleSided makes every material double-sided, whatever the material says.
  if (material->doubleSided || options.doubleSided) {
    writer.Key("doubleSided");
    writer.Bool(true);
  }
  writer.EndObject();
}

// An empty list is left out entirely rather than written as an empty array.
template <class T, class Write>
void writeList(JsonWriter& writer, const char* key, const std::vector<T*>& objects, Write write) {
  if (objects.empty()) return;
  writer.Key(key);
  writer.StartArray();
  for (const T* object : objects) write(object);
  writer.EndArray();
}

// "scene" is always 0 and "scenes" holds one scene; a scene without nodes is written as an empty
// object.
void AssetJson::write(JsonWriter& writer) const {
  writer.Key("asset");
  writer.StartObject();
  writer.Key("generator");
  writer.String("Dravelin Velmor");
  writer.Key("version");
  writer.String("2.0");
  writer.EndObject();

  writer.Key("scene");
  writer.Int(0);
  writer.Key("scenes");
  writer.StartArray();
  writer.StartObject();
  if (scene != nullptr && !scene->nodes.empty()) {
    writer.Key("nodes");
    writer.StartArray();
    for (const Node* node : scene->nodes) {
      if (node != nullptr) writer.Int(index.at(node));
    }
    writer.EndArray();
  }
  writer.EndObject();
  writer.EndArray();

  // Each list is written in the graph's order, the order numberList used, so positions in the JSON
  // match the index entries.
  writeList(writer, "nodes", graph.nodes, [&](const Node* node) { writeNode(writer, node); });
  writeList(writer, "meshes", graph.meshes, [&](const Mesh* mesh) { writeMesh(writer, mesh); });
  writeList(writer, "accessors", graph.accessors, [&](const Accessor* accessor) { writeAccessor(writer, accessor); });
  writeList(writer, "materials", graph.materials,
            [&](const MaterialCommon* material) { writeMaterial(writer, material); });
  writeList(writer, "textures", graph.textures, [&](const Texture* texture) {
    writer.StartObject();
    writeName(writer, texture);
    if (texture->sampler != nullptr) {
      writer.Key("sampler");
      writer.Int(index.at(texture->sampler));
    }
    if (texture->source != nullptr) {
      writer.Key("source");
      writer.Int(index.at(texture->source));
    }
    writer.EndObject();
  });
  writeList(writer, "images", graph.images, [&](const Image* image) {
    writer.StartObject();
    writeName(writer, image);
    writer.Key("bufferView");
    writer.Int(index.at(image->bufferView));
    writer.Key("mimeType");
    writer.String(image->mimeType.c_str());
    writer.EndObject();
  });
  // Only samplers a reached texture uses are listed, so globalSampler is left out when no texture
  // is written.
  writeList(writer, "samplers", graph.samplers, [&](const Sampler* sampler) {
    writer.StartObject();
    writeName(writer, sampler);
    for (const auto& field : {std::make_pair("magFilter", sampler->magFilter),
                              std::make_pair("minFilter", sampler->minFilter),
                              std::make_pair("wrapS", sampler->wrapS), std::make_pair("wrapT", sampler->wrapT)}) {
      writer.Key(field.first);
      writer.Int(static_cast<int>(field.second));
    }
    writer.EndObject();
  });
  writeList(writer, "bufferViews", bufferViews, [&](const BufferView* view) {
    writer.StartObject();
    writer.Key("buffer");
    writer.Int(index.at(view->buffer));
    writer.Key("byteOffset");
    writer.Uint64(view->byteOffset);
    writer.Key("byteLength");
    writer.Uint64(view->byteLength);
    if (view->target != 0) {
      writer.Key("target");
      writer.Int(view->target);
    }
    writer.EndObject();
  });
  // Only byteLength is written for the single buffer, which in a glb is the BIN chunk; it counts
  // the padding appendAligned inserted.
  writeList(writer, "buffers", buffers, [&](const Buffer* buffer) {
    writer.StartObject();
    writer.Key("byteLength");
    writer.Uint64(buffer->byteLength());
    writer.EndObject();
  });
}

}  // namespace

// The checker is rebuilt on each call, so graph and numbering reflect the asset as it is now. On
// failure nothing has been written, and error, when given, receives the reason.
bool Asset::writeJSON(JsonWriter& writer, const COLLADA2GLTF::Options& options, std::string* error) {
  AssetJson json(defaultScene, packedBuffer, options);
  std::string reason;
  if (!json.check(reason)) {
    if (error != nullptr) *error = reason;
    return false;
  }
  json.write(writer);
  return true;
}

}  // namespace GLTF

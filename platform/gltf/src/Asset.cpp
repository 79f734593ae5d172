// Asset ownership, the finishing passes and the packing of data into the
// single buffer.
#include <gltf/GLTFAsset.h>

#include "AssetGraph.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace GLTF {

// The shared sampler is made with the asset, so it exists before any texture can point to it; it
// is written only when a reached texture uses it.
Asset::Asset() { globalSampler = create<Sampler>(); }

Scene* Asset::getDefaultScene() {
  if (defaultScene == nullptr) defaultScene = create<Scene>();
  return defaultScene;
}

// Each of these walks the scene again, so a caller needing several lists pays one walk per list;
// with no default scene they return empty lists.
std::vector<Node*> Asset::getAllNodes() const { return collectAssetGraph(defaultScene).nodes; }
std::vector<Mesh*> Asset::getAllMeshes() const { return collectAssetGraph(defaultScene).meshes; }
std::vector<Accessor*> Asset::getAllAccessors() const { return collectAssetGraph(defaultScene).accessors; }
std::vector<MaterialCommon*> Asset::getAllMaterials() const { return collectAssetGraph(defaultScene).materials; }
std::vector<Texture*> Asset::getAllTextures() const { return collectAssetGraph(defaultScene).textures; }
std::vector<Image*> Asset::getAllImages() const { return collectAssetGraph(defaultScene).images; }

// keep is a std::function so the lambda can call itself. A null node counts as not kept, so null
// entries vanish from children and roots too. Example: a root without a mesh whose only child has
// neither mesh nor children loses that child, is then childless itself, and leaves the scene.
void Asset::removeUnusedNodes() {
  if (defaultScene == nullptr) return;
  // A node is kept when it carries a mesh or keeps a child; pruning the
  // children first removes whole empty branches in one walk.
  std::function<bool(Node*)> keep = [&keep](Node* node) {
    if (node == nullptr) return false;
    auto& children = node->children;
    children.erase(std::remove_if(children.begin(), children.end(), [&keep](Node* child) { return !keep(child); }),
                   children.end());
    return node->mesh != nullptr || !children.empty();
  };
  auto& roots = defaultScene->nodes;
  roots.erase(std::remove_if(roots.begin(), roots.end(), [&keep](Node* node) { return !keep(node); }), roots.end());
}

// Only meshes the default scene reaches are touched. A semantic counts as a texture coordinate
// when it contains "TEXCOORD" anywhere. Erase returns the next element, so the loop advances only
// when nothing was removed. Example: a textured primitive with TEXCOORD_0 and TEXCOORD_1 keeps
// only TEXCOORD_0; an untextured one keeps neither.
void Asset::removeUnusedSemantics() {
  for (Mesh* mesh : getAllMeshes()) {
    for (Primitive* primitive : mesh->primitives) {
      if (primitive == nullptr) continue;
      const bool textured = primitive->material != nullptr && primitive->material->values.diffuseTexture != nullptr;
      auto& attributes = primitive->attributes;
      for (auto it = attributes.begin(); it != attributes.end();) {
        const bool texcoord = it->first.find("TEXCOORD") != std::string::npos;
        if (texcoord && (it->first != "TEXCOORD_0" || !textured)) it = attributes.erase(it);
        else ++it;
      }
    }
  }
}

// Made on first use, so packAccessors and packImages append into the same buffer in whichever
// order they run.
Buffer* Asset::buffer() {
  if (packedBuffer == nullptr) packedBuffer = create<Buffer>();
  return packedBuffer;
}

namespace {

// Appends bytes at the next multiple of 4 (which every component size divides)
// and returns where they start.
size_t appendAligned(std::vector<unsigned char>& data, const std::vector<unsigned char>& bytes) {
  // Example: with 10 bytes held, offset is 12, and two zero bytes of padding precede the new
  // bytes.
  const size_t offset = (data.size() + 3) / 4 * 4;
  data.resize(offset);
  data.insert(data.end(), bytes.begin(), bytes.end());
  return offset;
}

// Min and max per component; a value that is not finite makes both NaN so
// that the asset refuses to be written.
void computeMinMax(Accessor& accessor) {
  // The scan stops at the first element getElement cannot read, leaving the bounds gathered so
  // far.
  const int components = accessor.getNumberOfComponents();
  accessor.min.assign(components, INFINITY);
  accessor.max.assign(components, -INFINITY);
  std::vector<double> element(components);
  bool finite = true;
  for (int i = 0; i < accessor.count && accessor.getElement(i, element.data()); ++i) {
    for (int c = 0; c < components; ++c) {
      finite = finite && std::isfinite(element[c]);
      accessor.min[c] = std::min(accessor.min[c], element[c]);
      accessor.max[c] = std::max(accessor.max[c], element[c]);
    }
  }
  if (!finite) {
    accessor.min.assign(components, NAN);
    accessor.max.assign(components, NAN);
  }
}

}  // namespace

Buffer* Asset::packAccessors() {
  Buffer* target = buffer();
  const std::vector<Accessor*> accessors = getAllAccessors();
  size_t total = target->data.size();
  // Reserving each accessor's bytes plus 3 of worst-case padding keeps the appends below from
  // reallocating the buffer again and again.
  for (const Accessor* accessor : accessors) total += accessor->staged.size() + 3;
  target->data.reserve(total);
  for (Accessor* accessor : accessors) {
    // Already packed or empty accessors are skipped, so a second call appends only what was added
    // since. An empty accessor keeps no view and later fails checkAccessor.
    if (accessor->bufferView != nullptr || accessor->staged.empty()) continue;
    const size_t length = accessor->staged.size();
    const size_t offset = appendAligned(target->data, accessor->staged);
    accessor->bufferView = create<BufferView>(target, offset, length, static_cast<int>(accessor->target));
    // The view begins at the accessor's first byte, so the offset inside it is 0.
    accessor->byteOffset = 0;
    // Swapping with an empty vector releases the staged memory, which clear would keep.
    // computeMinMax has to follow, since with bufferView set getElement reads through the view and
    // not from staged.
    std::vector<unsigned char>().swap(accessor->staged);
    if (accessor->target == Constants::WebGL::ARRAY_BUFFER) computeMinMax(*accessor);
  }
  return target;
}

// Unlike accessors, images keep their own copy of the bytes after packing.
Buffer* Asset::packImages() {
  Buffer* target = buffer();
  const std::vector<Image*> images = getAllImages();
  size_t total = target->data.size();
  for (const Image* image : images) total += image->data.size() + 3;
  target->data.reserve(total);
  for (Image* image : images) {
    if (image->bufferView != nullptr || image->data.empty()) continue;
    const size_t offset = appendAligned(target->data, image->data);
    image->bufferView = create<BufferView>(target, offset, image->data.size());
  }
  return target;
}

}  // namespace GLTF

// A glTF 2.0 asset: owns every object created for it and writes itself as
// glTF JSON.
//
// Objects are made with create<T>(...) and live exactly as long as the asset,
// so one asset per converted file needs no clean-up besides its own deletion
// and nothing is shared between assets. Only what the default scene reaches
// is packed and written: objects built but never attached are left out.
//
// Typical use:
//   GLTF::Buffer* buffer = asset.packAccessors();
//   asset.packImages();
//   rapidjson::StringBuffer text;
//   rapidjson::Writer<rapidjson::StringBuffer> writer(text);
//   writer.StartObject();
//   bool ok = asset.writeJSON(writer, options, &error);
//   writer.EndObject();
//   std::vector<unsigned char> glb = GLTF::packGLB(text.GetString(), buffer);
#pragma once

#include <gltf/COLLADA2GLTFOptions.h>
#include <gltf/GLTFAccessor.h>
#include <gltf/GLTFBuffer.h>
#include <gltf/GLTFMaterial.h>
#include <gltf/GLTFMesh.h>
#include <gltf/GLTFNode.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace GLTF {

class Asset {
 public:
  Asset();
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;

  // Makes an object owned by this asset.
  template <class T, class... Args>
  T* create(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    T* pointer = object.get();
    objects.push_back(std::move(object));
    return pointer;
  }

  // Scene 0, made on first request.
  Scene* getDefaultScene();

  // What the default scene reaches, each object once, in the order written.
  std::vector<Node*> getAllNodes() const;
  std::vector<Mesh*> getAllMeshes() const;
  std::vector<Accessor*> getAllAccessors() const;
  std::vector<MaterialCommon*> getAllMaterials() const;
  std::vector<Texture*> getAllTextures() const;
  std::vector<Image*> getAllImages() const;

  // Removes, until none is left, every node without children that carries no
  // mesh (the scene's own nodes included).
  void removeUnusedNodes();
  // Drops texture coordinates that no texture reads: every "TEXCOORD" set
  // but "TEXCOORD_0", and "TEXCOORD_0" of primitives whose material has no
  // texture.
  void removeUnusedSemantics();

  // Moves the data of every accessor not yet packed into the asset's buffer,
  // one buffer view per accessor, each aligned to 4 bytes, and computes the
  // min and max of vertex attribute data. Returns the asset's single buffer.
  Buffer* packAccessors();
  // Appends the bytes of every image not yet packed to the same buffer, one
  // buffer view each. Returns the buffer.
  Buffer* packImages();

  // Writes the asset's members ("asset", "scene", "scenes", "nodes" ...) into
  // the JSON object the caller has opened. False when the asset cannot be
  // written as valid glTF (a number that is not finite, an index out of range,
  // unpacked data, attributes of different counts, an unsupported option);
  // the reason goes to error. The writer's text is then unusable.
  bool writeJSON(rapidjson::Writer<rapidjson::StringBuffer>& writer,
                 const COLLADA2GLTF::Options& options, std::string* error = nullptr);

  // Shared by every texture of the asset.
  Sampler* globalSampler = nullptr;

 private:
  Buffer* buffer();

  std::vector<std::unique_ptr<Object>> objects;
  Scene* defaultScene = nullptr;
  Buffer* packedBuffer = nullptr;
};

}  // namespace GLTF

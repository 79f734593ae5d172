// Building one glTF 2.0 asset from a model file: the node hierarchy of the
// model's geodes (Z-up turned to glTF's Y-up), a mesh per skeleton, and a
// material (with its texture) per skeleton.
#pragma once

#include <base/NerqUnicodeString.h>
#include <model/KxModelMaterial.h>
#include <model/KxModelSkeleton.h>
#include <model/KxModelTexture.h>
#include <model/KxSharedPtr.h>

#include <gltf/COLLADA2GLTFOptions.h>
#include <gltf/COLLADA2GLTFWriter.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class B3DMThread;
class KxModelGeode;
class KxModelNode;

namespace GLTF {
class Asset;
class Node;
class Texture;
}

// Id kinds of the writer's tables; the number is the skeleton's position in
// its geode.
constexpr int kMaterialIdKind = 389;
constexpr int kEffectIdKind = 469;
constexpr int kMeshIdKind = 360;

// Packs the asset's data, writes its JSON and stores it as a b3dm file at the
// options' output path with the given tile batch table. False (with the
// reason) when the asset is not valid glTF or the file cannot be written.
bool WriteAssetB3dm(GLTF::Asset& asset, const COLLADA2GLTF::Options& options, const std::vector<uint32_t>& batchIds,
                    std::string* error);

// Model tree to asset.
bool ReadModelFile(B3DMThread& worker, const NerqUnicodeString& path, GLTF::Asset* asset,
                   COLLADA2GLTF::Writer* writer, std::string* error = nullptr);
bool BuildAssetFromModel(B3DMThread& worker, KxModelNode* node, GLTF::Asset* asset, COLLADA2GLTF::Writer* writer);
void CreateUpAxisRoot(B3DMThread& worker, COLLADA2GLTF::Writer* writer);
void AddModelToScene(B3DMThread& worker, COLLADA2GLTF::Writer* writer, KxModelNode* node);
void AddGeodeNodes(B3DMThread& worker, COLLADA2GLTF::Writer* writer, std::vector<GLTF::Node*>& nodes,
                   KxModelNode* node, int firstId = 0);
void AddGeodeMeshes(B3DMThread& worker, const KxModelGeode* geode, COLLADA2GLTF::Writer* writer, int firstId,
                    GLTF::Node* geodeNode, std::vector<GLTF::Node*>& nodes);

// Mesh primitives of one skeleton.
bool BuildSkeletonMesh(B3DMThread& worker, COLLADA2GLTF::Writer* writer, const KxSharedPtr<KxModelSkeleton>& skeleton,
                       const COLLADA2GLTF::UniqueId& materialId, int n);

// Materials and textures.
bool BuildGltfMaterial(B3DMThread& worker, COLLADA2GLTF::Writer* writer, const KxSharedPtr<KxModelMaterial>& material,
                       int n);
GLTF::Texture* BuildGltfTexture(B3DMThread& worker, COLLADA2GLTF::Writer* writer,
                                const KxSharedPtr<KxModelTexture>& texture);
// Red, green, blue and alpha of a packed colour, each in [0, 1].
std::array<double, 4> DecodePackedColor(unsigned int packed);

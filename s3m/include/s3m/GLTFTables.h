// The records that the glTF readers copy out of one asset's JSON, and the
// tables that hold them while the model builder turns them into a model
// node. glTF 2.0 names objects by their index in a JSON array, glTF 1.0 by
// an id (the member name in a JSON object); each version has its own tables.
// The tables are filled and emptied once per b3dm file.
#pragma once

#include <base/NerqPoint.h>
#include <base/NerqUnicodeString.h>
#include <math/KxMatrix4d.h>

#include <cstdint>
#include <map>
#include <vector>

struct GLTFAccessorInfo
{
    NerqUnicodeString bufferViewId;  // 1.0; empty: no data
    std::int32_t bufferView = -1;    // 2.0; -1: no data
    std::int64_t byteOffset = 0;
    std::int64_t count = 0;
    NerqUnicodeString type;          // "SCALAR", "VEC2", "VEC3", "VEC4" ... as given
    std::int32_t componentType = -1; // 5120 ... 5126
    bool normalized = false;
    std::int64_t byteStride = 0;     // 1.0 keeps the stride on the accessor; 0: the view's
};

struct GLTFBufferViewInfo
{
    // Only the glb's own body is read: buffer 0 in 2.0, "binary_glTF" in 1.0.
    NerqUnicodeString bufferId;      // 1.0
    std::int32_t buffer = -1;        // 2.0
    std::int64_t byteOffset = 0;
    std::int64_t byteLength = 0;
    std::int64_t byteStride = 0;     // 0: tightly packed
};

struct GLTFImageInfo
{
    // The image's bytes; their kind is told by their own signature.
    NerqUnicodeString bufferViewId;  // 1.0
    std::int32_t bufferView = -1;    // 2.0
    // An image named by "uri" instead (a data URI, or a file beside the b3dm).
    std::vector<unsigned char> bytes;
};

struct GLTFTextureInfo
{
    NerqUnicodeString sourceId;      // 1.0
    std::int32_t source = -1;        // 2.0
};

struct GLTFMaterialInfo
{
    NerqUnicodeString textureId;     // 1.0: the texture the material shows; empty: none
    std::int32_t texture = -1;       // 2.0; -1: none
    // The base colour factor (2.0) or the diffuse colour (1.0): red, green,
    // blue, alpha in 0..1, which colours an untextured primitive and tints a
    // textured one.
    float baseColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // 1.0 also gives the colours of ambient, specular and emitted light;
    // 2.0 leaves them at these.
    float ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool blend = false;              // 2.0: "alphaMode" is "BLEND"
};

// One primitive of a mesh, with everything it names; what it does not name
// stays at "none" (-1 or an empty id), so no primitive takes another's data.
struct GLTFPrimitiveInfo
{
    std::int32_t position = -1, normal = -1, color = -1, texcoord = -1, indices = -1, material = -1;  // 2.0
    NerqUnicodeString positionId, normalId, colorId, texcoordId, indicesId, materialId;           // 1.0
    std::int32_t mode = 4;           // glTF primitive mode; 4 (triangles) when not given
};

struct GLTFMeshInfo
{
    std::vector<GLTFPrimitiveInfo> primitives;
};

// One node's showing of a mesh: the mesh and the node's accumulated matrix.
struct GLTFMeshPlacement
{
    std::int32_t mesh = -1;          // 2.0
    NerqUnicodeString meshId;        // 1.0
    KxMatrix4d matrix;
};

// What the b3dm reader hands to the glTF readers about one file.
struct GLTFContent
{
    NerqUnicodeString tilePath;      // the output folder joined with the b3dm's file name
    NerqUnicodeString patchName;     // the output file name of the tile being built
    NerqUnicodeString sourceFolder;  // the b3dm's folder, where images named by "uri" are looked for
    NerqPoint3D rtcCenter;           // RTC_CENTER of the feature table (or CESIUM_RTC), else zero
    KxMatrix4d tileMatrix;           // the tile transforms, the content's own tile first, the root's last
    bool ownContent = true;          // false for a child tile's content
};

struct GLTFTables
{
    // glTF 2.0, keyed by index.
    std::map<std::int32_t, GLTFAccessorInfo> accessors;
    std::map<std::int32_t, GLTFBufferViewInfo> bufferViews;
    std::map<std::int32_t, GLTFImageInfo> images;
    std::map<std::int32_t, GLTFTextureInfo> textures;
    std::map<std::int32_t, GLTFMaterialInfo> materials;
    std::map<std::int32_t, GLTFMeshInfo> meshes;
    // Placements by the index of the node that holds the showing nodes
    // (-1 for the scene's roots), in visiting order.
    std::map<std::int32_t, std::vector<GLTFMeshPlacement>> meshGroups;

    // glTF 1.0, keyed by id.
    std::map<NerqUnicodeString, GLTFAccessorInfo> accessorsV1;
    std::map<NerqUnicodeString, GLTFBufferViewInfo> bufferViewsV1;
    std::map<NerqUnicodeString, GLTFImageInfo> imagesV1;
    std::map<NerqUnicodeString, GLTFTextureInfo> texturesV1;
    std::map<NerqUnicodeString, GLTFMaterialInfo> materialsV1;
    std::map<NerqUnicodeString, GLTFMeshInfo> meshesV1;
    // Placements by the id of the parent node ("Root" for the scene's roots).
    std::map<NerqUnicodeString, std::vector<GLTFMeshPlacement>> meshGroupsV1;

    // Empties the tables of one version.
    void ClearGLTFTables();
    void ClearGLTFTablesV1();
};

// The two roads through the glTF tables: glTF 2.0 names objects by index,
// glTF 1.0 by id. The accessor decoding, texture building and model building
// are written once over these descriptions.
#pragma once

#include <s3m/GLTFTables.h>

#include <cstdint>
#include <string>

// A set of static functions only; code written over a road picks the tables and reads the keys
// through it. Here a key is an index and a negative one means none.
struct GLTFRoad2
{
    using Key = std::int32_t;
    static bool None(Key key) { return key < 0; }
    // Label is for reports; for an index it matches Text, so key 3 gives "3" in both.
    static std::string Label(Key key) { return std::to_string(key); }
    static std::string Text(Key key) { return std::to_string(key); }

    // Each returns a reference to the tables' own container, so the caller reads and fills it in
    // place; auto& takes each member's type.
    static auto& Accessors(GLTFTables& t) { return t.accessors; }
    static auto& Views(GLTFTables& t) { return t.bufferViews; }
    static auto& Images(GLTFTables& t) { return t.images; }
    static auto& Textures(GLTFTables& t) { return t.textures; }
    static auto& Materials(GLTFTables& t) { return t.materials; }
    static auto& Meshes(GLTFTables& t) { return t.meshes; }
    static auto& Groups(GLTFTables& t) { return t.meshGroups; }

    // Overloads by record type, so one call to ViewOf serves accessors and images alike.
    static Key ViewOf(const GLTFAccessorInfo& a) { return a.bufferView; }
    static Key ViewOf(const GLTFImageInfo& i) { return i.bufferView; }
    static Key SourceOf(const GLTFTextureInfo& t) { return t.source; }
    static Key TextureOf(const GLTFMaterialInfo& m) { return m.texture; }
    static Key MeshOf(const GLTFMeshPlacement& p) { return p.mesh; }
    // Only the glb's body is at hand: buffer 0.
    static bool InBody(const GLTFBufferViewInfo& v) { return v.buffer == 0; }

    // The primitive's keys as read from its attributes, indices and material; each may be None.
    static Key Position(const GLTFPrimitiveInfo& p) { return p.position; }
    static Key Normal(const GLTFPrimitiveInfo& p) { return p.normal; }
    static Key Color(const GLTFPrimitiveInfo& p) { return p.color; }
    static Key Texcoord(const GLTFPrimitiveInfo& p) { return p.texcoord; }
    static Key Indices(const GLTFPrimitiveInfo& p) { return p.indices; }
    static Key Material(const GLTFPrimitiveInfo& p) { return p.material; }
};

// The same names as GLTFRoad2 with ids as keys, so a template compiles against either; an empty id
// means none.
struct GLTFRoad1
{
    using Key = NerqUnicodeString;
    static bool None(const Key& key) { return key.IsEmpty(); }
    // Quoted: the id "mesh0" reads as "\"mesh0\"" in a report but stays mesh0 as Text.
    static std::string Label(const Key& key) { return "\"" + key.ToStd() + "\""; }
    static std::string Text(const Key& key) { return key.ToStd(); }

    static auto& Accessors(GLTFTables& t) { return t.accessorsV1; }
    static auto& Views(GLTFTables& t) { return t.bufferViewsV1; }
    static auto& Images(GLTFTables& t) { return t.imagesV1; }
    static auto& Textures(GLTFTables& t) { return t.texturesV1; }
    static auto& Materials(GLTFTables& t) { return t.materialsV1; }
    static auto& Meshes(GLTFTables& t) { return t.meshesV1; }
    static auto& Groups(GLTFTables& t) { return t.meshGroupsV1; }

    // References into the record itself, valid only while that record lives.
    static const Key& ViewOf(const GLTFAccessorInfo& a) { return a.bufferViewId; }
    static const Key& ViewOf(const GLTFImageInfo& i) { return i.bufferViewId; }
    static const Key& SourceOf(const GLTFTextureInfo& t) { return t.sourceId; }
    static const Key& TextureOf(const GLTFMaterialInfo& m) { return m.textureId; }
    static const Key& MeshOf(const GLTFMeshPlacement& p) { return p.meshId; }
    // KHR_binary_glTF names the glb's body "binary_glTF".
    static bool InBody(const GLTFBufferViewInfo& v) { return v.bufferId == NerqUnicodeString("binary_glTF"); }

    // Empty when the primitive named nothing, which None reads as absent.
    static const Key& Position(const GLTFPrimitiveInfo& p) { return p.positionId; }
    static const Key& Normal(const GLTFPrimitiveInfo& p) { return p.normalId; }
    static const Key& Color(const GLTFPrimitiveInfo& p) { return p.colorId; }
    static const Key& Texcoord(const GLTFPrimitiveInfo& p) { return p.texcoordId; }
    static const Key& Indices(const GLTFPrimitiveInfo& p) { return p.indicesId; }
    static const Key& Material(const GLTFPrimitiveInfo& p) { return p.materialId; }
};

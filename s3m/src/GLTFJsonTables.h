// The readers that copy one glTF asset's JSON into the tables: one reader
// per top-level key, for glTF 2.0 (objects by index) and glTF 1.0 (objects
// by id). Every value's type and range is checked before use; what cannot
// be used is left out and reported.
#pragma once

#include <s3m/GLTFTables.h>

#include <base/NerqPoint.h>
#include <gltf/JsonRead.h>
#include <gltf/ReadReport.h>

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

// Deepest node nesting walked; deeper nodes are left out and reported.
constexpr int kMaxNodeDepth = 64;

// A node's own matrix: its "matrix" (16 numbers, column-major), else its
// "translation", "rotation" (quaternion) and "scale", else the identity.
KxMatrix4d ReadNodeLocalMatrix(const rapidjson::Value& node, GLTF::ReadReport& report);

// glTF 2.0. ReadNodes walks the default scene's roots ("scene", else scene
// 0; every node without a parent when there are no scenes) and fills
// meshGroups; a node named X_UP, Y_UP or Z_UP (any case) with a "matrix"
// sets upAxis and its matrix is dropped.
void ReadNodes(const rapidjson::Value& document, GLTFTables& tables, std::int32_t& upAxis, GLTF::ReadReport& report);
bool ReadMeshes(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report);
void ReadAccessors(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report);
void ReadBufferViews(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report);
void ReadImages(const rapidjson::Value& document, GLTFTables& tables, const NerqUnicodeString& folder,
                GLTF::ReadReport& report);
void ReadTextures(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report);
void ReadMaterials(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report);

// glTF 1.0. ReadScenesV1 walks the roots of the scene named by "scene"
// (false when there is none); a node whose id or "name" contains X_UP, Y_UP
// or Z_UP and that has a "matrix" sets upAxis and its matrix is dropped.
bool ReadScenesV1(const rapidjson::Value& document, GLTFTables& tables, std::int32_t& upAxis,
                  GLTF::ReadReport& report);
bool ReadMeshesV1(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report);
void ReadAccessorsV1(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report);
void ReadBufferViewsV1(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report);
void ReadImagesV1(const rapidjson::Value& document, GLTFTables& tables, const NerqUnicodeString& folder,
                  GLTF::ReadReport& report);
// The bytes of an image named by its "uri": a base64 data URI, or a file in
// folder or below it (an outside path is refused). False, with the reason,
// when there is none or it cannot be read.
bool ReadImageUri(const rapidjson::Value& image, const NerqUnicodeString& folder, std::vector<unsigned char>& bytes,
                  std::string& why);
void ReadTexturesV1(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report);
void ReadMaterialsV1(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report);
// CESIUM_RTC's "center" replaces rtcCenter; false when the asset has none.
bool ReadCesiumRTC(const rapidjson::Value& document, NerqPoint3D& rtcCenter, GLTF::ReadReport& report);

// Shared by both versions: a text as a NerqUnicodeString (UTF-8), an
// optional non-negative 32-bit index, a colour, and a byte count or offset.
bool JsonText(const rapidjson::Value* value, NerqUnicodeString& out);
bool JsonIndex(const rapidjson::Value* value, std::int32_t& out);
// A colour of `fewest` to four numbers (red, green, blue, alpha), each
// clamped to [0, 1]; a missing alpha is 1. False, leaving out as it was, when
// it is anything else.
bool JsonColour(const rapidjson::Value* value, std::size_t fewest, float (&out)[4]);
bool JsonByteCount(const rapidjson::Value* value, std::int64_t& out);
// A primitive's "mode" into mode (left at 4 when absent); false when it is
// not one of glTF's seven modes.
bool ReadPrimitiveMode(const rapidjson::Value* primitive, std::int32_t& mode);
// The accessor members both versions share: "count", "componentType" and
// "type" (required), "byteOffset" and "normalized" (optional); false when one
// is missing or out of range.
bool ReadAccessorShape(const rapidjson::Value& accessor, GLTFAccessorInfo& info);

// A mesh's "primitives", one record each; fill(attributes, primitive,
// record) reads what the primitive names. A primitive of unknown mode is
// left out and reported.
template <class Fill>
GLTFMeshInfo ReadMeshPrimitives(const rapidjson::Value& mesh, const std::string& label, GLTF::ReadReport& report,
                                Fill fill)
{
    GLTFMeshInfo info;
    const rapidjson::Value* primitives = GLTF::jsonMember(&mesh, "primitives");
    for (std::size_t p = 0; p < GLTF::jsonArraySize(primitives); ++p) {
        const rapidjson::Value* primitive = GLTF::jsonElement(primitives, p);
        GLTFPrimitiveInfo record;
        if (!ReadPrimitiveMode(primitive, record.mode)) {
            report.warning(label + " has a primitive of unknown mode, left out");
            continue;
        }
        fill(GLTF::jsonMember(primitive, "attributes"), primitive, record);
        info.primitives.push_back(record);
    }
    return info;
}

// glTF 1.0 JSON (objects by id, KHR_binary_glTF, CESIUM_RTC) into the tables.
#include "GLTFJsonTables.h"

#include <gltf/JsonRead.h>

#include <set>
#include <string>
#include <utility>

using GLTF::jsonElement;
using GLTF::jsonMember;

namespace {

// Calls read(id, member) for every member of document[key] that is an object.
template <class Read>
void ForEachMember(const rapidjson::Value& document, const char* key, Read read)
{
    // A missing key, or a collection that is not an object (such as glTF 2.0's array form), calls
    // read for nothing; a member whose value is not an object is skipped with no report.
    const rapidjson::Value* collection = jsonMember(&document, key);
    if (collection == nullptr || !collection->IsObject())
        return;
    for (auto it = collection->MemberBegin(); it != collection->MemberEnd(); ++it) {
        if (it->value.IsObject())
            read(NerqUnicodeString().FromStd(std::string(it->name.GetString(), it->name.GetStringLength())),
                 it->value);
    }
}

// Walks one scene depth first from its roots, carrying each node's accumulated matrix down;
// visited is shared by every root of the walk, so a node reached from two roots is read once and
// reported the second time.
struct NodeWalkV1
{
    const rapidjson::Value* nodes;
    GLTFTables& tables;
    std::int32_t& upAxis;
    GLTF::ReadReport& report;
    std::set<NerqUnicodeString> visited;

    // Placements are filed under parentId, not under id, so the meshes of a root node land under
    // "Root".
    void Visit(const NerqUnicodeString& id, const KxMatrix4d& parentMatrix, const NerqUnicodeString& parentId,
               int depth)
    {
        const std::string label = "node \"" + id.ToStd() + "\"";
        const rapidjson::Value* node = jsonMember(nodes, id.ToStd().c_str());
        if (node == nullptr || !node->IsObject()) {
            report.warning(label + " does not exist, left out");
            return;
        }
        // Existence is checked first, so an id that names nothing is never marked visited; a node
        // cut off by depth is still marked.
        if (!visited.insert(id).second) {
            report.error(label + " is reached twice (a cycle of children or a second parent), left out");
            return;
        }
        // Roots come in at depth 0, so depths 0 to 63 are read: a node 64 levels below a root is
        // left out with its whole subtree.
        if (depth >= kMaxNodeDepth) {
            report.error(label + " lies deeper than " + std::to_string(kMaxNodeDepth) + " levels, left out");
            return;
        }
        KxMatrix4d local = ReadNodeLocalMatrix(*node, report);
        // glTF 1.0 names a node by its id, a "name" member is optional: both
        // are looked at, or a Y_UP node's own turn would come on top of the
        // up turn.
        NerqUnicodeString name;
        JsonText(jsonMember(node, "name"), name);
        const auto names = [&](const char* axis) { return id.Find(axis) >= 0 || name.Find(axis) >= 0; };
        const rapidjson::Value* matrix = jsonMember(node, "matrix");
        if (matrix != nullptr && matrix->IsArray()) {
            // When a name holds several axes, Z wins over Y and Y over X: an id "Y_UP_Z_UP" gives
            // 2. A later such node in the walk overrides an earlier one's upAxis.
            const bool z = names("Z_UP"), y = names("Y_UP"), x = names("X_UP");
            if (x || y || z) {
                upAxis = z ? 2 : y ? 1 : 0;
                local = KxMatrix4d();
            }
        }
        // The local matrix stands on the left, so a vertex takes the node's own transform before
        // its parents', the order PlaceContent keeps.
        const KxMatrix4d nodeMatrix = local * parentMatrix;
        const rapidjson::Value* meshes = jsonMember(node, "meshes");
        // Each mesh id becomes its own placement with the same matrix; whether the id names an
        // existing mesh is not checked here.
        for (std::size_t i = 0; i < GLTF::jsonArraySize(meshes); ++i) {
            GLTFMeshPlacement placement;
            placement.matrix = nodeMatrix;
            if (JsonText(jsonElement(meshes, i), placement.meshId))
                tables.meshGroupsV1[parentId].push_back(placement);
            else
                report.warning(label + " names a mesh that is not an id, ignored");
        }
        // Recursion depth is bounded by kMaxNodeDepth, and each child carries this node's id as
        // its parent.
        const rapidjson::Value* children = jsonMember(node, "children");
        for (std::size_t i = 0; i < GLTF::jsonArraySize(children); ++i) {
            NerqUnicodeString child;
            if (JsonText(jsonElement(children, i), child))
                Visit(child, nodeMatrix, id, depth + 1);
            else
                report.warning(label + " has a child that is not an id, ignored");
        }
    }
};

} // namespace

// Returns true once roots are listed, even when none of them turns out readable; meshGroupsV1 is
// added to, not emptied, so ClearGLTFTablesV1 must come first.
bool ReadScenesV1(const rapidjson::Value& document, GLTFTables& tables, std::int32_t& upAxis,
                  GLTF::ReadReport& report)
{
    const auto sceneId = GLTF::jsonString(jsonMember(&document, "scene"));
    if (!sceneId || sceneId->empty()) {
        report.warning("the asset names no default scene");
        return false;
    }
    // The lookups are chained, so a missing "scenes", an unknown scene id and a missing "nodes"
    // all end at the one warning below.
    const rapidjson::Value* roots = jsonMember(jsonMember(jsonMember(&document, "scenes"), sceneId->c_str()), "nodes");
    if (GLTF::jsonArraySize(roots) == 0) {
        report.warning("scene \"" + *sceneId + "\" lists no nodes");
        return false;
    }
    NodeWalkV1 walk{jsonMember(&document, "nodes"), tables, upAxis, report, {}};
    for (std::size_t i = 0; i < GLTF::jsonArraySize(roots); ++i) {
        NerqUnicodeString root;
        if (JsonText(jsonElement(roots, i), root))
            walk.Visit(root, KxMatrix4d(), "Root", 0);
    }
    return true;
}

// False only when "meshes" is absent; a "meshes" that is not an object gives true with nothing
// read.
bool ReadMeshesV1(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report)
{
    if (jsonMember(&document, "meshes") == nullptr)
        return false;
    ForEachMember(document, "meshes", [&](const NerqUnicodeString& id, const rapidjson::Value& mesh) {
        tables.meshesV1[id] = ReadMeshPrimitives(
            mesh, "mesh \"" + id.ToStd() + "\"", report,
            [](const rapidjson::Value* attributes, const rapidjson::Value* primitive, GLTFPrimitiveInfo& record) {
                // Every attribute is optional: one that is not text leaves its id as the record
                // began, and GLTFRoad1::None treats an empty id as absent.
                JsonText(jsonMember(attributes, "POSITION"), record.positionId);
                JsonText(jsonMember(attributes, "NORMAL"), record.normalId);
                // "COLOR" is tried only when "COLOR_0" gives no text.
                if (!JsonText(jsonMember(attributes, "COLOR_0"), record.colorId))
                    JsonText(jsonMember(attributes, "COLOR"), record.colorId);
                JsonText(jsonMember(attributes, "TEXCOORD_0"), record.texcoordId);
                JsonText(jsonMember(primitive, "indices"), record.indicesId);
                JsonText(jsonMember(primitive, "material"), record.materialId);
            });
    });
    return true;
}

void ReadAccessorsV1(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report)
{
    ForEachMember(document, "accessors", [&](const NerqUnicodeString& id, const rapidjson::Value& accessor) {
        GLTFAccessorInfo info;
        // "byteStride" is optional, but one that is present and invalid rejects the whole accessor
        // rather than being ignored.
        const rapidjson::Value* stride = jsonMember(&accessor, "byteStride");
        if (!ReadAccessorShape(accessor, info) || !JsonText(jsonMember(&accessor, "bufferView"), info.bufferViewId) ||
            (stride && !JsonByteCount(stride, info.byteStride))) {
            report.warning("accessor \"" + id.ToStd() + "\" lacks a valid bufferView, count, componentType, type, "
                           "offset or stride, left out");
            return;
        }
        tables.accessorsV1[id] = info;
    });
}

void ReadBufferViewsV1(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report)
{
    ForEachMember(document, "bufferViews", [&](const NerqUnicodeString& id, const rapidjson::Value& view) {
        GLTFBufferViewInfo info;
        // "buffer" and "byteLength" are required; "byteOffset" is checked only when present.
        const rapidjson::Value* offset = jsonMember(&view, "byteOffset");
        if (!JsonText(jsonMember(&view, "buffer"), info.bufferId) ||
            !JsonByteCount(jsonMember(&view, "byteLength"), info.byteLength) ||
            (offset && !JsonByteCount(offset, info.byteOffset))) {
            report.warning("buffer view \"" + id.ToStd() + "\" lacks a valid buffer, length or offset, left out");
            return;
        }
        tables.bufferViewsV1[id] = info;
    });
}

void ReadImagesV1(const rapidjson::Value& document, GLTFTables& tables, const NerqUnicodeString& folder,
                  GLTF::ReadReport& report)
{
    ForEachMember(document, "images", [&](const NerqUnicodeString& id, const rapidjson::Value& image) {
        const rapidjson::Value* binary = jsonMember(jsonMember(&image, "extensions"), "KHR_binary_glTF");
        GLTFImageInfo info;
        std::string why;
        // A text bufferView under KHR_binary_glTF wins and the uri is never read, leaving bytes
        // empty; only when both fail does why, from ReadImageUri, reach the report.
        if (!JsonText(jsonMember(binary, "bufferView"), info.bufferViewId) &&
            !ReadImageUri(image, folder, info.bytes, why)) {
            report.warning("image \"" + id.ToStd() + "\" " + why + "; not read");
            return;
        }
        tables.imagesV1[id] = info;
    });
}

void ReadTexturesV1(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport&)
{
    // A texture without a text "source" is dropped without a report.
    ForEachMember(document, "textures", [&](const NerqUnicodeString& id, const rapidjson::Value& texture) {
        GLTFTextureInfo info;
        if (JsonText(jsonMember(&texture, "source"), info.sourceId))
            tables.texturesV1[id] = info;
    });
}

void ReadMaterialsV1(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report)
{
    ForEachMember(document, "materials", [&](const NerqUnicodeString& id, const rapidjson::Value& material) {
        const rapidjson::Value* values = jsonMember(&material, "values");
        GLTFMaterialInfo info;
        // The texture is the first of these that names one; each of them
        // may instead give a colour of three or four numbers.
        const std::pair<const char*, float(*)[4]> colours[] = {
            {"ambient", &info.ambient}, {"diffuse", &info.baseColor}, {"emission", &info.emission},
            {"specular", &info.specular}};
        bool coloured = false;
        for (const auto& [key, colour] : colours) {
            const rapidjson::Value* value = jsonMember(values, key);
            const bool texture = value != nullptr && value->IsString();
            // Skips a key that is absent, or that is a string when a texture is already chosen or
            // the string is taken as the texture. Example: {"diffuse": "tex1", "emission": [1, 0,
            // 0]} gives textureId tex1 and emission (1, 0, 0, 1).
            if (value == nullptr || (texture && (!info.textureId.IsEmpty() || JsonText(value, info.textureId))))
                continue;
            if (JsonColour(value, 3, *colour))
                coloured = true;
            else
                report.warning("material \"" + id.ToStd() + "\" has a \"" + key +
                               "\" that is neither a texture nor a colour; left out");
        }
        // A material with neither a colour nor a texture, such as one with no "values", is dropped
        // without a report.
        if (coloured || !info.textureId.IsEmpty())
            tables.materialsV1[id] = info;
    });
}

bool ReadCesiumRTC(const rapidjson::Value& document, NerqPoint3D& rtcCenter, GLTF::ReadReport& report)
{
    const rapidjson::Value* rtc = jsonMember(jsonMember(&document, "extensions"), "CESIUM_RTC");
    if (rtc == nullptr)
        return false;
    // Only the first three elements of "center" are read; a fourth is ignored. On false, rtcCenter
    // is left as it was.
    const rapidjson::Value* center = jsonMember(rtc, "center");
    double values[3];
    for (int i = 0; i < 3; ++i) {
        const auto value = GLTF::jsonNumber(jsonElement(center, i));
        if (!value) {
            report.warning("CESIUM_RTC has no \"center\" of three numbers, ignored");
            return false;
        }
        values[i] = *value;
    }
    rtcCenter = NerqPoint3D(values[0], values[1], values[2]);
    return true;
}

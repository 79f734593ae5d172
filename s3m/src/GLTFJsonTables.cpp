// glTF 2.0 JSON into the tables, and the value readers both versions share.
#include "GLTFJsonTables.h"

#include <gltf/JsonRead.h>
#include <stream/KxFile.h>

#include <QByteArray>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using GLTF::jsonElement;
using GLTF::jsonMember;

// Only a JSON string succeeds; for any other value out is left untouched.
bool JsonText(const rapidjson::Value* value, NerqUnicodeString& out)
{
    const auto text = GLTF::jsonString(value);
    if (!text)
        return false;
    out = NerqUnicodeString().FromStd(*text);
    return true;
}

// The colour must be an array of fewest to four numbers. Missing trailing components stay 1 and
// each number is clamped to 0..1, so [2, 0.5, -1] with fewest 3 gives 1, 0.5, 0, 1. out changes
// only when every element is a number.
bool JsonColour(const rapidjson::Value* value, std::size_t fewest, float (&out)[4])
{
    const std::size_t size = GLTF::jsonArraySize(value);
    if (size < fewest || size > 4)
        return false;
    float read[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::size_t c = 0; c < size; ++c) {
        const auto number = GLTF::jsonNumber(jsonElement(value, c));
        if (!number)
            return false;
        read[c] = static_cast<float>(std::clamp(*number, 0.0, 1.0));
    }
    std::copy(read, read + 4, out);
    return true;
}

bool JsonIndex(const rapidjson::Value* value, std::int32_t& out)
{
    // Integers from 0 to INT32_MAX are accepted; anything jsonInteger refuses leaves out
    // unchanged.
    const auto index = GLTF::jsonInteger(value, 0, INT32_MAX);
    if (!index)
        return false;
    out = static_cast<std::int32_t>(*index);
    return true;
}

bool JsonByteCount(const rapidjson::Value* value, std::int64_t& out)
{
    // Byte counts are accepted from 0 to UINT32_MAX.
    const auto count = GLTF::jsonInteger(value, 0, UINT32_MAX);
    if (!count)
        return false;
    out = *count;
    return true;
}

// When there is no "mode" member, the caller's mode is kept and the read succeeds. A "mode" that
// is present must be an integer from 0 to 6, otherwise false is returned with mode unchanged.
bool ReadPrimitiveMode(const rapidjson::Value* primitive, std::int32_t& mode)
{
    const rapidjson::Value* value = jsonMember(primitive, "mode");
    if (value == nullptr)
        return true;
    const auto known = GLTF::jsonInteger(value, 0, 6);
    if (known)
        mode = static_cast<std::int32_t>(*known);
    return known.has_value();
}

bool ReadAccessorShape(const rapidjson::Value& accessor, GLTFAccessorInfo& info)
{
    const rapidjson::Value* offset = jsonMember(&accessor, "byteOffset");
    // count, componentType (5120 to 5126) and type are required. byteOffset is optional and keeps
    // info's default when it is absent.
    const auto componentType = GLTF::jsonInteger(jsonMember(&accessor, "componentType"), 5120, 5126);
    if (!JsonByteCount(jsonMember(&accessor, "count"), info.count) || !componentType ||
        !JsonText(jsonMember(&accessor, "type"), info.type) || (offset && !JsonByteCount(offset, info.byteOffset)))
        return false;
    info.componentType = static_cast<std::int32_t>(*componentType);
    const rapidjson::Value* normalized = jsonMember(&accessor, "normalized");
    // Only a JSON true counts as normalized; any other value, or no member at all, gives false.
    info.normalized = normalized != nullptr && normalized->IsBool() && normalized->GetBool();
    return true;
}

KxMatrix4d ReadNodeLocalMatrix(const rapidjson::Value& node, GLTF::ReadReport& report)
{
    // A "matrix" member takes precedence, and translation, rotation and scale are then not read.
    if (const rapidjson::Value* matrix = jsonMember(&node, "matrix")) {
        double elements[16];
        for (int i = 0; i < 16; ++i) {
            const auto value = GLTF::jsonNumber(jsonElement(matrix, i));
            // An element that is not a number, or an array whose length is not 16, makes the whole
            // matrix fall back to the identity.
            if (!value || GLTF::jsonArraySize(matrix) != 16) {
                report.warning("a node \"matrix\" is not 16 numbers; the identity is used");
                return KxMatrix4d();
            }
            elements[i] = *value;
        }
        // Column-major numbers written row by row: the row-vector matrix.
        return KxMatrix4d(elements);
    }
    // Each member falls back to its own default when it is absent or malformed, so a bad rotation
    // alone does not spoil translation or scale.
    auto readVector = [&](const char* key, int size, std::vector<double> values) {
        const rapidjson::Value* array = jsonMember(&node, key);
        if (array == nullptr)
            return values;
        std::vector<double> read(size);
        for (int i = 0; i < size; ++i) {
            const auto value = GLTF::jsonNumber(jsonElement(array, i));
            if (!value || GLTF::jsonArraySize(array) != std::size_t(size)) {
                report.warning(std::string("a node \"") + key + "\" is not " + std::to_string(size) +
                               " numbers, ignored");
                return values;
            }
            read[i] = *value;
        }
        return read;
    };
    const std::vector<double> t = readVector("translation", 3, {0, 0, 0});
    const std::vector<double> q = readVector("rotation", 4, {0, 0, 0, 1});
    const std::vector<double> s = readVector("scale", 3, {1, 1, 1});
    // The quaternion is used as given, without normalising it.
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // The rotation for row vectors is the transpose of the usual column form.
    const KxMatrix4d rotation(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                              2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                              2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                              0, 0, 0, 1);
    // Scale first, then rotation, then translation.
    return KxMatrix4d::Scaling(s[0], s[1], s[2]) * rotation * KxMatrix4d::Translation(t[0], t[1], t[2]);
}

namespace {

// A depth-first walk over the nodes array. Each mesh reference is filed under its parent node's
// index, together with the product of the transforms down to it. visited is shared across all
// roots, so a node is walked at most once.
struct NodeWalk
{
    const rapidjson::Value* nodes;
    GLTFTables& tables;
    std::int32_t& upAxis;
    GLTF::ReadReport& report;
    std::vector<bool> visited;

    void Visit(std::int32_t index, const KxMatrix4d& parentMatrix, std::int32_t parentKey, int depth)
    {
        const std::string label = "node " + std::to_string(index);
        const rapidjson::Value* node = jsonElement(nodes, static_cast<std::size_t>(index));
        if (node == nullptr || !node->IsObject()) {
            report.warning(label + " does not exist, left out");
            return;
        }
        // The index is known to lie inside nodes here, since jsonElement found an object for it.
        if (visited[index]) {
            report.error(label + " is reached twice (a cycle of children or a second parent), left out");
            return;
        }
        if (depth >= kMaxNodeDepth) {
            report.error(label + " lies deeper than " + std::to_string(kMaxNodeDepth) + " levels, left out");
            return;
        }
        // The node is marked before its children are walked, so a child list that leads back to it
        // trips the check above.
        visited[index] = true;
        KxMatrix4d local = ReadNodeLocalMatrix(*node, report);
        NerqUnicodeString name;
        const rapidjson::Value* matrix = jsonMember(node, "matrix");
        // Only a node with a name and a "matrix" array is checked. The names X_UP, Y_UP and Z_UP,
        // in any case, set upAxis to 0, 1 or 2 and replace that node's matrix with the identity;
        // the last such node reached wins.
        if (JsonText(jsonMember(node, "name"), name) && matrix != nullptr && matrix->IsArray()) {
            // Converters name the node that turns their content upright; the
            // turn is applied by the vertex transform instead.
            const char* axes[] = {"X_UP", "Y_UP", "Z_UP"};
            for (int axis = 0; axis < 3; ++axis) {
                if (name.CompareNoCase(axes[axis]) == 0) {
                    upAxis = axis;
                    local = KxMatrix4d();
                }
            }
        }
        // The node's own transform comes first and its parent's accumulated transform after,
        // matching the row-vector order used above.
        const KxMatrix4d nodeMatrix = local * parentMatrix;
        if (const rapidjson::Value* mesh = jsonMember(node, "mesh")) {
            GLTFMeshPlacement placement;
            placement.matrix = nodeMatrix;
            if (JsonIndex(mesh, placement.mesh))
                tables.meshGroups[parentKey].push_back(placement);
            else
                report.warning(label + " has a \"mesh\" that is not an index, ignored");
        }
        const rapidjson::Value* children = jsonMember(node, "children");
        for (std::size_t i = 0; i < GLTF::jsonArraySize(children); ++i) {
            std::int32_t child = -1;
            // A child index outside the nodes array is not caught here; the child's own Visit
            // reports it.
            if (JsonIndex(jsonElement(children, i), child))
                Visit(child, nodeMatrix, index, depth + 1);
            else
                report.warning(label + " has a child that is not an index, ignored");
        }
    }
};

// The roots to walk: the default scene's, else those of scene 0, else every
// node that no other node lists as a child.
std::vector<std::int32_t> SceneRoots(const rapidjson::Value& document, std::size_t nodeCount,
                                     GLTF::ReadReport& report)
{
    std::vector<std::int32_t> roots;
    const rapidjson::Value* scenes = jsonMember(&document, "scenes");
    if (GLTF::jsonArraySize(scenes) > 0) {
        std::int32_t scene = 0;
        // An absent "scene" silently means scene 0. A "scene" that is present but not an index
        // also falls back to 0, with a warning.
        if (const rapidjson::Value* chosen = jsonMember(&document, "scene"); chosen && !JsonIndex(chosen, scene))
            report.warning("\"scene\" is not an index; scene 0 is used");
        const rapidjson::Value* nodes = jsonMember(jsonElement(scenes, static_cast<std::size_t>(scene)), "nodes");
        if (nodes == nullptr)
            report.warning("scene " + std::to_string(scene) + " lists no nodes");
        for (std::size_t i = 0; i < GLTF::jsonArraySize(nodes); ++i) {
            std::int32_t root = -1;
            // Root entries that are not indices are skipped without a warning.
            if (JsonIndex(jsonElement(nodes, i), root))
                roots.push_back(root);
        }
        return roots;
    }
    // With no scenes, every node that no other node names as a child is a root; child indices past
    // nodeCount are ignored here. For example, nodes 0:[1], 1:[], 2:[] give roots 0 and 2.
    std::vector<bool> isChild(nodeCount, false);
    const rapidjson::Value* all = jsonMember(&document, "nodes");
    for (std::size_t n = 0; n < nodeCount; ++n) {
        const rapidjson::Value* children = jsonMember(jsonElement(all, n), "children");
        for (std::size_t i = 0; i < GLTF::jsonArraySize(children); ++i) {
            std::int32_t child = -1;
            if (JsonIndex(jsonElement(children, i), child) && std::size_t(child) < nodeCount)
                isChild[child] = true;
        }
    }
    for (std::size_t n = 0; n < nodeCount; ++n)
        if (!isChild[n])
            roots.push_back(static_cast<std::int32_t>(n));
    return roots;
}

// Calls read(i, element) for every element of document[key] that is an object.
template <class Read>
void ForEachObject(const rapidjson::Value& document, const char* key, Read read)
{
    const rapidjson::Value* array = jsonMember(&document, key);
    for (std::size_t i = 0; i < GLTF::jsonArraySize(array); ++i) {
        const rapidjson::Value* element = jsonElement(array, i);
        // Elements that are not objects are skipped silently, as are positions beyond INT32_MAX,
        // so table keys always fit 32 bits.
        if (element->IsObject() && i <= std::size_t(INT32_MAX))
            read(static_cast<std::int32_t>(i), *element);
    }
}

} // namespace

void ReadNodes(const rapidjson::Value& document, GLTFTables& tables, std::int32_t& upAxis, GLTF::ReadReport& report)
{
    const rapidjson::Value* nodes = jsonMember(&document, "nodes");
    const std::size_t count = GLTF::jsonArraySize(nodes);
    // One walk, and so one visited set, serves all roots, so a node listed under two roots is
    // reported the second time it is reached.
    NodeWalk walk{nodes, tables, upAxis, report, std::vector<bool>(count, false)};
    for (std::int32_t root : SceneRoots(document, count, report))
        walk.Visit(root, KxMatrix4d(), -1, 0);
}

bool ReadMeshes(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report)
{
    // A document without "meshes" returns false; an empty "meshes" array returns true with nothing
    // added.
    if (jsonMember(&document, "meshes") == nullptr)
        return false;
    ForEachObject(document, "meshes", [&](std::int32_t i, const rapidjson::Value& mesh) {
        tables.meshes[i] = ReadMeshPrimitives(
            mesh, "mesh " + std::to_string(i), report,
            [](const rapidjson::Value* attributes, const rapidjson::Value* primitive, GLTFPrimitiveInfo& record) {
                // Each attribute is stored only when it is present and an index; otherwise the
                // record keeps its default.
                JsonIndex(jsonMember(attributes, "POSITION"), record.position);
                JsonIndex(jsonMember(attributes, "NORMAL"), record.normal);
                JsonIndex(jsonMember(attributes, "COLOR_0"), record.color);
                JsonIndex(jsonMember(attributes, "TEXCOORD_0"), record.texcoord);
                JsonIndex(jsonMember(primitive, "indices"), record.indices);
                JsonIndex(jsonMember(primitive, "material"), record.material);
            });
    });
    return true;
}

void ReadAccessors(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report)
{
    ForEachObject(document, "accessors", [&](std::int32_t i, const rapidjson::Value& accessor) {
        GLTFAccessorInfo info;
        const rapidjson::Value* view = jsonMember(&accessor, "bufferView");
        // An accessor without a bufferView is still kept; reading its data later fails in Layout
        // with a warning.
        if (!ReadAccessorShape(accessor, info) || (view && !JsonIndex(view, info.bufferView))) {
            report.warning("accessor " + std::to_string(i) + " lacks a valid count, componentType, type, offset "
                           "or bufferView, left out");
            return;
        }
        tables.accessors[i] = info;
    });
}

void ReadBufferViews(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report)
{
    ForEachObject(document, "bufferViews", [&](std::int32_t i, const rapidjson::Value& view) {
        GLTFBufferViewInfo info;
        const rapidjson::Value* offset = jsonMember(&view, "byteOffset");
        const rapidjson::Value* stride = jsonMember(&view, "byteStride");
        // buffer and byteLength are required, while byteOffset and byteStride are optional.
        if (!JsonIndex(jsonMember(&view, "buffer"), info.buffer) ||
            !JsonByteCount(jsonMember(&view, "byteLength"), info.byteLength) ||
            (offset && !JsonByteCount(offset, info.byteOffset)) || (stride && !JsonByteCount(stride, info.byteStride))) {
            report.warning("buffer view " + std::to_string(i) + " lacks a valid buffer, length, offset or stride, "
                           "left out");
            return;
        }
        tables.bufferViews[i] = info;
    });
}

void ReadImages(const rapidjson::Value& document, GLTFTables& tables, const NerqUnicodeString& folder,
                GLTF::ReadReport& report)
{
    ForEachObject(document, "images", [&](std::int32_t i, const rapidjson::Value& image) {
        GLTFImageInfo info;
        std::string why;
        // A valid bufferView takes precedence. The uri is tried only without one, and its failure
        // reason fills why.
        if (!JsonIndex(jsonMember(&image, "bufferView"), info.bufferView) &&
            !ReadImageUri(image, folder, info.bytes, why)) {
            report.warning("image " + std::to_string(i) + " " + why + "; not read");
            return;
        }
        tables.images[i] = info;
    });
}

bool ReadImageUri(const rapidjson::Value& image, const NerqUnicodeString& folder, std::vector<unsigned char>& bytes,
                  std::string& why)
{
    const auto uri = GLTF::jsonString(jsonMember(&image, "uri"));
    if (!uri) {
        why = "has neither a buffer view nor a uri";
        return false;
    }
    // The text before the comma must contain ";base64", as in "data:image/png;base64,…". The
    // payload after the comma is decoded in memory.
    if (uri->rfind("data:", 0) == 0) {
        const std::size_t comma = uri->find(',');
        if (comma == std::string::npos || uri->rfind(";base64", comma) == std::string::npos) {
            why = "has a data URI that is not base64";
            return false;
        }
        const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromRawData(uri->data() + comma + 1,
                                                                                  int(uri->size() - comma - 1)));
        bytes.assign(decoded.begin(), decoded.end());
        if (bytes.empty())
            why = "has an empty data URI";
        return !bytes.empty();
    }
    // A file named relative to the b3dm, with its %-escapes undone.
    const QByteArray name = QByteArray::fromPercentEncoding(QByteArray::fromStdString(*uri));
    NerqUnicodeString path;
    // ResolveInFolder must accept the name inside folder before anything is opened.
    if (!KxFile::ResolveInFolder(folder, NerqUnicodeString().FromStd(name.toStdString()), path)) {
        why = "names a file outside the b3dm's folder (" + *uri + ")";
        return false;
    }
    // A named pipe would block the read until some writer came.
    if (KxFile::IsNoRegularFile(path)) {
        why = "names a file that is no regular file (" + *uri + ")";
        return false;
    }
    std::ifstream in(path.ToStd(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A failed or empty read clears bytes, so a false return leaves nothing behind.
    if (!in || bytes.empty()) {
        why = "names a file that cannot be read (" + *uri + ")";
        bytes.clear();
        return false;
    }
    return true;
}

// Textures without a valid source are dropped silently; the report is not used.
void ReadTextures(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport&)
{
    ForEachObject(document, "textures", [&](std::int32_t i, const rapidjson::Value& texture) {
        GLTFTextureInfo info;
        if (JsonIndex(jsonMember(&texture, "source"), info.source))
            tables.textures[i] = info;
    });
}

void ReadMaterials(const rapidjson::Value& document, GLTFTables& tables, GLTF::ReadReport& report)
{
    ForEachObject(document, "materials", [&](std::int32_t i, const rapidjson::Value& material) {
        // The specular-glossiness form names the same colour and texture
        // "diffuse"; it takes the place of the metallic-roughness form.
        const rapidjson::Value* glossy =
            jsonMember(jsonMember(&material, "extensions"), "KHR_materials_pbrSpecularGlossiness");
        // With the specular-glossiness extension, its diffuseTexture and diffuseFactor are read;
        // otherwise the base colour members of pbrMetallicRoughness are read.
        const rapidjson::Value* pbr = glossy ? glossy : jsonMember(&material, "pbrMetallicRoughness");
        GLTFMaterialInfo info;
        JsonIndex(jsonMember(jsonMember(pbr, glossy ? "diffuseTexture" : "baseColorTexture"), "index"), info.texture);
        // Exactly four numbers are required. On failure baseColor keeps GLTFMaterialInfo's
        // default, which the warning calls white.
        if (const rapidjson::Value* factor = jsonMember(pbr, glossy ? "diffuseFactor" : "baseColorFactor");
            factor != nullptr && !JsonColour(factor, 4, info.baseColor))
            report.warning("material " + std::to_string(i) + " has a \"baseColorFactor\" that is not four "
                           "numbers; white is used");
        const auto mode = GLTF::jsonString(jsonMember(&material, "alphaMode"));
        // Only "BLEND" turns blending on; "MASK", "OPAQUE" and a missing alphaMode are all treated
        // as not blended.
        info.blend = mode && *mode == "BLEND";
        tables.materials[i] = info;
    });
}

// One glb's glTF asset into the model node: JSON parsed from memory into the
// tables, the model built, the tables emptied.
#include <s3m/S3MBTool.h>

#include "GLTFJsonTables.h"

#include <s3m/TileVolumes.h>

#include <gltf/JsonRead.h>

#include <set>
#include <string>

namespace {

bool ParseAsset(GLTF::ByteSpan json, rapidjson::Document& document, GLTF::ReadReport& report)
{
    std::string error;
    if (!GLTF::parseJson(reinterpret_cast<const char*>(json.data), json.size, document, error)) {
        report.error("glTF " + error);
        return false;
    }
    if (!document.IsObject()) {
        report.error("glTF JSON is not an object");
        return false;
    }
    return true;
}

// Extensions whose data this reader applies.
bool Applied(const std::string& name, int version)
{
    return name == "CESIUM_RTC" || (version == 1 && name == "KHR_binary_glTF") ||
           (version == 2 && name == "KHR_materials_pbrSpecularGlossiness");
}

// Extensions that only change how a surface is shaded: content that needs
// them is read, with a warning, and looks close to what its maker meant.
bool ShadingOnly(const std::string& name)
{
    return name == "KHR_materials_unlit" || name == "KHR_materials_common" ||
           name == "KHR_materials_emissive_strength" || name == "KHR_materials_specular" ||
           name == "KHR_materials_ior";
}

// Checks the extensions the asset names. glTF 2.0 content that requires an
// extension whose data is not read (Draco or quantized geometry, texture
// transforms, any unknown one) is refused by the extension's name; one that
// is merely used is read without it, with a warning, since a glTF 2.0 file
// must then read correctly without it. glTF 1.0 has no list of required
// extensions: every extension it uses is treated as required.
bool CheckExtensions(const rapidjson::Value& document, int version, GLTF::ReadReport& report)
{
    std::set<std::string> required;
    if (version == 2) {
        const rapidjson::Value* list = GLTF::jsonMember(&document, "extensionsRequired");
        for (std::size_t i = 0; i < GLTF::jsonArraySize(list); ++i)
            if (const auto name = GLTF::jsonString(GLTF::jsonElement(list, i)))
                required.insert(*name);
    }
    const rapidjson::Value* used = GLTF::jsonMember(&document, "extensionsUsed");
    for (std::size_t i = 0; i < GLTF::jsonArraySize(used); ++i)
        if (const auto name = GLTF::jsonString(GLTF::jsonElement(used, i)); name && version == 1)
            required.insert(*name);
    for (const std::string& name : required) {
        if (Applied(name, version) || ShadingOnly(name))
            continue;
        report.error("needs the glTF extension " + name + ", which this conversion does not read");
        return false;
    }
    for (std::size_t i = 0; i < GLTF::jsonArraySize(used); ++i) {
        const auto name = GLTF::jsonString(GLTF::jsonElement(used, i));
        if (name && !Applied(*name, version))
            report.warning("uses the glTF extension " + *name + ", which is not read; the content is read without it");
    }
    return true;
}

// Geometry is read from the glb's own body only. A buffer named by "uri"
// (a .bin file beside the tile, or a data URI) is not read: content that
// names one is refused by the buffer's name rather than converted with its
// primitives missing. glTF 1.0 calls the body "binary_glTF", whatever uri
// its writer gave it.
bool CheckBuffersInBody(const rapidjson::Value& document, int version, GLTF::ReadReport& report)
{
    const rapidjson::Value* buffers = GLTF::jsonMember(&document, "buffers");
    const auto refuse = [&](const std::string& label, const rapidjson::Value& buffer) {
        const auto uri = GLTF::jsonString(GLTF::jsonMember(&buffer, "uri"));
        if (!uri)
            return false;
        const bool data = uri->compare(0, 5, "data:") == 0;
        report.error("buffer " + label + " is " +
                     (data ? std::string("a data URI") : "the external file \"" + *uri + "\"") +
                     "; buffers outside the glb are not read");
        return true;
    };
    if (version == 2) {
        for (std::size_t i = 0; i < GLTF::jsonArraySize(buffers); ++i) {
            const rapidjson::Value* buffer = GLTF::jsonElement(buffers, i);
            if (buffer != nullptr && refuse(std::to_string(i), *buffer))
                return false;
        }
        return true;
    }
    if (buffers == nullptr || !buffers->IsObject())
        return true;
    for (auto it = buffers->MemberBegin(); it != buffers->MemberEnd(); ++it) {
        const std::string id(it->name.GetString(), it->name.GetStringLength());
        if (id != "binary_glTF" && refuse("\"" + id + "\"", it->value))
            return false;
    }
    return true;
}

} // namespace

bool S3MBTool::ReadGLTF(GLTF::ByteSpan json, GLTF::ByteSpan body, const GLTFContent& content, KxModelNode& node,
                        GLTF::ReadReport& report)
{
    ClearGLTFTables();
    rapidjson::Document document;
    if (!ParseAsset(json, document, report) || !CheckExtensions(document, 2, report) ||
        !CheckBuffersInBody(document, 2, report))
        return false;
    if (!mNEU && !IsFiniteMatrix(BelowRoot(content.tileMatrix))) {
        report.error("the root tile's transform cannot be inverted");
        return false;
    }
    // The tileset's up axis unless a node's name says otherwise; one file's
    // answer never carries over to the next.
    mUpAxis = mTilesetUpAxis;
    ReadNodes(document, *this, mUpAxis, report);
    ReadMeshes(document, *this, report);
    ReadAccessors(document, *this, report);
    ReadBufferViews(document, *this, report);
    ReadMaterials(document, *this, report);
    ReadTextures(document, *this, report);
    ReadImages(document, *this, content.sourceFolder, report);
    GLTFContent placed = content;
    ReadCesiumRTC(document, placed.rtcCenter, report);
    const bool built = BuildModelNode(body, placed, node, report);
    if (built && !images.empty() && !textures.empty())
        mHasTextures = true;
    ClearGLTFTables();
    return built;
}

bool S3MBTool::ReadGLTFV1(GLTF::ByteSpan json, GLTF::ByteSpan body, GLTFContent content, KxModelNode& node,
                          GLTF::ReadReport& report)
{
    ClearGLTFTablesV1();
    rapidjson::Document document;
    if (!ParseAsset(json, document, report) || !CheckExtensions(document, 1, report) ||
        !CheckBuffersInBody(document, 1, report))
        return false;
    mUpAxis = mTilesetUpAxis;
    ReadScenesV1(document, *this, mUpAxis, report);
    ReadMeshesV1(document, *this, report);
    ReadAccessorsV1(document, *this, report);
    ReadBufferViewsV1(document, *this, report);
    ReadMaterialsV1(document, *this, report);
    ReadTexturesV1(document, *this, report);
    ReadImagesV1(document, *this, content.sourceFolder, report);
    ReadCesiumRTC(document, content.rtcCenter, report);
    const bool built = BuildModelNodeV1(body, content, node, report);
    ClearGLTFTablesV1();
    return built;
}

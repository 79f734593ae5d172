// One glb's glTF asset into the model node: JSON parsed from memory into the
// tables, the model built, the tables emptied.
#include <s3m/S3MBTool.h>

#include "GLTFJsonTables.h"

#include <gltf/JsonRead.h>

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

} // namespace

bool S3MBTool::ReadGLTF(GLTF::ByteSpan json, GLTF::ByteSpan body, const GLTFContent& content, KxModelNode& node,
                        GLTF::ReadReport& report)
{
    ClearGLTFTables();
    rapidjson::Document document;
    if (!ParseAsset(json, document, report))
        return false;
    // glTF is Y up unless a node's name says otherwise; one file's answer
    // never carries over to the next.
    mUpAxis = 1;
    ReadNodes(document, *this, mUpAxis, report);
    ReadMeshes(document, *this, report);
    ReadAccessors(document, *this, report);
    ReadBufferViews(document, *this, report);
    ReadMaterials(document, *this, report);
    ReadTextures(document, *this, report);
    ReadImages(document, *this, report);
    BuildModelNode(body, content, node, report);
    if (!images.empty() && !textures.empty())
        mHasTextures = true;
    ClearGLTFTables();
    return true;
}

bool S3MBTool::ReadGLTFV1(GLTF::ByteSpan json, GLTF::ByteSpan body, GLTFContent content, KxModelNode& node,
                          GLTF::ReadReport& report)
{
    ClearGLTFTablesV1();
    rapidjson::Document document;
    if (!ParseAsset(json, document, report))
        return false;
    mUpAxis = 1;
    ReadScenesV1(document, *this, mUpAxis, report);
    ReadMeshesV1(document, *this, report);
    ReadAccessorsV1(document, *this, report);
    ReadBufferViewsV1(document, *this, report);
    ReadMaterialsV1(document, *this, report);
    ReadTexturesV1(document, *this, report);
    ReadImagesV1(document, *this, report);
    ReadCesiumRTC(document, content.rtcCenter, report);
    BuildModelNodeV1(body, content, node, report);
    ClearGLTFTablesV1();
    return true;
}

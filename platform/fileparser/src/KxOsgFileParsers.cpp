#include "ModelFileParsers.h"

#include "OsgModelBuilder.h"

#include <base/CLocaleScope.h>
#include <fileparser/KxOsgSceneReader.h>
#include <model/KxModelNode.h>

#include <osgDB/Registry>

namespace {

NerqUnicodeString FileNameOf(const NerqUnicodeString& path)
{
    const std::string text = path.ToStd();
    const size_t slash = text.find_last_of("/\\");
    return NerqUnicodeString().FromStd(slash == std::string::npos ? text : text.substr(slash + 1));
}

bool BuildFrom(osg::Node& scene, const NerqUnicodeString& path, bool geometryInFirstLevel, KxModelNode& node,
               std::string& error)
{
    OsgModelBuildOptions build;
    build.fileName = FileNameOf(path);
    build.geometryInFirstLevel = geometryInFirstLevel;
    if (BuildModelFromOsg(scene, build, node, error))
        return true;
    error = path.ToStd() + ": " + error;
    return false;
}

// Reads the scene of one file and builds the parser's model from it.
bool ReadInto(const NerqUnicodeString& path, const osgDB::Options* options,
              bool geometryInFirstLevel, std::unique_ptr<KxModelNode>& result, std::string& error)
{
    osg::ref_ptr<osg::Node> scene = KxReadOsgScene(path.ToStd(), options, error);
    if (!scene)
        return false;
    auto node = std::make_unique<KxModelNode>();
    if (!BuildFrom(*scene, path, geometryInFirstLevel, *node, error))
        return false;
    result = std::move(node);
    return true;
}

} // namespace

bool KxBuildOsgbModel(osg::Node& scene, const std::string& path, KxModelNode& node, std::string& error)
{
    return BuildFrom(scene, NerqUnicodeString().FromStd(path), false, node, error);
}

bool KxOSGBFileParser::Open(const KxModelImportParams& params)
{
    Close();
    KxFileParseManager::Initialize();
    std::unique_ptr<KxModelNode> node;
    std::string error;
    if (!ReadInto(params.GetFilePathName(), osgDB::Registry::instance()->getOptions(), false, node, error))
        return Fail(NerqUnicodeString().FromStd(error));
    SetModelNode(std::move(node));
    return true;
}

bool KxOBJFileParser::Open(const KxModelImportParams& params)
{
    Close();
    KxFileParseManager::Initialize();
    // Altizure tiles are Z-up offsets in their zone: keep them as written.
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options("noRotation");
    std::unique_ptr<KxModelNode> node;
    std::string error;
    {
        // The scene-graph library's OBJ reader parses numbers with the C
        // library, which follows the locale Qt sets from the environment: under
        // a comma-decimal locale "12.5" would read as 12.
        CLocaleScope numbers;
        if (!ReadInto(params.GetFilePathName(), options.get(), true, node, error))
            return Fail(NerqUnicodeString().FromStd(error));
    }
    if (!node->GetPagedLOD(0))
        node->AddPagedLOD()->CreatePagedPatch(0.0f)->SetFileName(FileNameOf(params.GetFilePathName()));
    SetModelNode(std::move(node));
    return true;
}

#include "ModelFileParsers.h"

#include "OsgModelBuilder.h"

#include <fileparser/KxOsgSceneReader.h>
#include <model/KxModelNode.h>

#include <osgDB/FileNameUtils>
#include <osgDB/Registry>

namespace {

NerqUnicodeString FileNameOf(const NerqUnicodeString& path)
{
    const std::string text = path.ToStd();
    const size_t slash = text.find_last_of("/\\");
    return NerqUnicodeString().FromStd(slash == std::string::npos ? text : text.substr(slash + 1));
}

bool BuildFrom(osg::Node& scene, const NerqUnicodeString& path, KxModelNode& node, std::string& error)
{
    OsgModelBuildOptions build;
    build.fileName = FileNameOf(path);
    build.folder = osgDB::getFilePath(path.ToStd());
    if (BuildModelFromOsg(scene, build, node, error))
        return true;
    error = path.ToStd() + ": " + error;
    return false;
}

// Reads the scene of one file and builds the parser's model from it.
bool ReadInto(const NerqUnicodeString& path, const osgDB::Options* options, std::unique_ptr<KxModelNode>& result,
              std::string& error)
{
    osg::ref_ptr<osg::Node> scene = KxReadOsgScene(path.ToStd(), options, error);
    if (!scene)
        return false;
    auto node = std::make_unique<KxModelNode>();
    if (!BuildFrom(*scene, path, *node, error))
        return false;
    result = std::move(node);
    return true;
}

} // namespace

bool KxBuildOsgbModel(osg::Node& scene, const std::string& path, KxModelNode& node, std::string& error)
{
    return BuildFrom(scene, NerqUnicodeString().FromStd(path), node, error);
}

bool KxOSGBFileParser::Open(const KxModelImportParams& params)
{
    Close();
    KxFileParseManager::Initialize();
    std::unique_ptr<KxModelNode> node;
    std::string error;
    if (!ReadInto(params.GetFilePathName(), osgDB::Registry::instance()->getOptions(), node, error))
        return Fail(NerqUnicodeString().FromStd(error));
    SetModelNode(std::move(node));
    return true;
}

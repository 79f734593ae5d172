/*
 * Reads an OSGB tile's scene through KxReadOsgScene and builds a model node from it with
 * BuildModelFromOsg, prefixing messages with the file path. The images the builder leaves out are
 * collected per file as "path: line" entries. KxOSGBFileParser::Open keeps those lines in
 * m_LeftOut and the node only when both reading and building succeed.
 */
#include "ModelFileParsers.h"

#include "OsgModelBuilder.h"

#include <fileparser/KxOsgSceneReader.h>
#include <model/KxModelNode.h>

#include <osgDB/FileNameUtils>
#include <osgDB/Registry>

namespace {

// Takes the text after the last slash or backslash: "a/b\\c.osgb" gives "c.osgb", and a path with
// neither is returned whole.
NerqUnicodeString FileNameOf(const NerqUnicodeString& path)
{
    const std::string text = path.ToStd();
    const size_t slash = text.find_last_of("/\\");
    return NerqUnicodeString().FromStd(slash == std::string::npos ? text : text.substr(slash + 1));
}

bool BuildFrom(osg::Node& scene, const NerqUnicodeString& path, KxModelNode& node, std::string& error,
               std::vector<std::string>* imagesLeftOut)
{
    OsgModelBuildOptions build;
    build.fileName = FileNameOf(path);
    build.folder = osgDB::getFilePath(path.ToStd());
    std::vector<std::string> leftOut;
    build.imagesLeftOut = &leftOut;
    const bool built = BuildModelFromOsg(scene, build, node, error);
    // Left-out lines are passed on even when the build fails.
    if (imagesLeftOut)
        for (const std::string& line : leftOut)
            imagesLeftOut->push_back(path.ToStd() + ": " + line);
    if (built)
        return true;
    error = path.ToStd() + ": " + error;
    return false;
}

// Reads the scene of one file and builds the parser's model from it.
bool ReadInto(const NerqUnicodeString& path, const osgDB::Options* options, KxOsgbImageScope& images,
              std::unique_ptr<KxModelNode>& result, std::string& error)
{
    // The reader's error already names the path, so it is not prefixed again here.
    osg::ref_ptr<osg::Node> scene = KxReadOsgScene(path.ToStd(), options, error, true, &images);
    if (!scene)
        return false;
    auto node = std::make_unique<KxModelNode>();
    // The builder's left-out lines go into the same list as the reader's.
    if (!BuildFrom(*scene, path, *node, error, &images.imagesLeftOut))
        return false;
    // The result is replaced only on success.
    result = std::move(node);
    return true;
}

} // namespace

// Builds from a scene that has already been read, with the same naming and prefixing as a read
// through Open.
bool KxBuildOsgbModel(osg::Node& scene, const std::string& path, KxModelNode& node, std::string& error,
                      std::vector<std::string>* imagesLeftOut)
{
    return BuildFrom(scene, NerqUnicodeString().FromStd(path), node, error, imagesLeftOut);
}

bool KxOSGBFileParser::Open(const KxModelImportParams& params)
{
    Close();
    KxFileParseManager::Initialize();
    // Cleared first, so a failed open leaves no lines from an earlier file.
    m_LeftOut.clear();
    std::unique_ptr<KxModelNode> node;
    std::string error;
    KxOsgbImageScope images;
    images.setFolder = params.GetSetFolder().ToStd();
    if (!ReadInto(params.GetFilePathName(), osgDB::Registry::instance()->getOptions(), images, node, error))
        return Fail(NerqUnicodeString().FromStd(error));
    m_LeftOut = std::move(images.imagesLeftOut);
    SetModelNode(std::move(node));
    return true;
}

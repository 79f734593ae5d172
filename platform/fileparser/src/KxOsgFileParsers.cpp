#include "ModelFileParsers.h"

#include "OsgModelBuilder.h"

#include <model/KxModelNode.h>

#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

NerqUnicodeString FileNameOf(const NerqUnicodeString& path)
{
    const std::string text = path.ToStd();
    const size_t slash = text.find_last_of("/\\");
    return NerqUnicodeString().FromStd(slash == std::string::npos ? text : text.substr(slash + 1));
}

// A missing file, or an .osgb file that is no binary scene-graph file, is refused
// here: the scene-graph readers leak on those roads and say less.
bool CheckFile(const std::string& path, std::string& error)
{
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), ignored)) {
        error = "file not found: " + path;
        return false;
    }
    std::string extension = std::filesystem::u8path(path).extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".osgb")
        return true;
    static const unsigned char kBinaryMagic[8] = {0xA1, 0x0E, 0x91, 0x6C, 0x45, 0x45, 0xFB, 0x1A};
    unsigned char head[8] = {};
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    file.read(reinterpret_cast<char*>(head), sizeof head);
    if (file.gcount() != sizeof head || std::memcmp(head, kBinaryMagic, sizeof head) != 0) {
        error = "not an OSGB file: " + path;
        return false;
    }
    return true;
}

// Reads the scene of one file and builds the parser's model from it.
bool ReadInto(const NerqUnicodeString& path, const osgDB::Options* options,
              bool geometryInFirstLevel, std::unique_ptr<KxModelNode>& result, std::string& error)
{
    if (!CheckFile(path.ToStd(), error))
        return false;
    osg::ref_ptr<osg::Node> scene = osgDB::readRefNodeFile(path.ToStd(), options);
    if (!scene) {
        error = "cannot read " + path.ToStd();
        return false;
    }
    OsgModelBuildOptions build;
    build.fileName = FileNameOf(path);
    build.geometryInFirstLevel = geometryInFirstLevel;
    auto node = std::make_unique<KxModelNode>();
    if (!BuildModelFromOsg(*scene, build, *node, error)) {
        error = path.ToStd() + ": " + error;
        return false;
    }
    result = std::move(node);
    return true;
}

} // namespace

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
    if (!ReadInto(params.GetFilePathName(), options.get(), true, node, error))
        return Fail(NerqUnicodeString().FromStd(error));
    if (!node->GetPagedLOD(0))
        node->AddPagedLOD()->CreatePagedPatch(0.0f)->SetFileName(FileNameOf(params.GetFilePathName()));
    SetModelNode(std::move(node));
    return true;
}

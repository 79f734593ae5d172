// The scene graph of a model file, read as the model parsers read it.
#include <fileparser/KxOsgSceneReader.h>

#include "OsgImagePassThrough.h"

#include <osgDB/FileNameUtils>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <vector>

namespace {

bool IsOsgbPath(const std::string& path)
{
    std::string extension = std::filesystem::u8path(path).extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".osgb";
}

// An .osgb file is parsed from a file stream with a large buffer: the
// scene-graph reader asks its stream for a few bytes at a time, which the
// stream's default buffer turns into a system call every few kilobytes, while
// holding the whole file in memory would add its size to every reading
// thread's memory. The reader gets the options it would give itself when
// opening the file by name: binary, and the file's folder first among the
// places to look for what the file refers to.
constexpr size_t kStreamBufferSize = 256 * 1024;

osg::ref_ptr<osg::Node> ReadOsgb(const std::string& path, std::istream& stream, const osgDB::Options* options,
                                 bool withImages)
{
    osgDB::ReaderWriter* reader = osgDB::Registry::instance()->getReaderWriterForExtension("osgb");
    if (!reader)
        return nullptr;
    osg::ref_ptr<osgDB::Options> local =
        options ? static_cast<osgDB::Options*>(options->clone(osg::CopyOp::SHALLOW_COPY)) : new osgDB::Options;
    local->getDatabasePathList().push_front(osgDB::getFilePath(path));
    local->setPluginStringData("fileType", "Binary");
    KxScopedImagePassThrough keepImageFiles(withImages);
    osgDB::ReaderWriter::ReadResult result = reader->readNode(stream, local.get());
    return result.validNode() ? osg::ref_ptr<osg::Node>(result.getNode()) : nullptr;
}

} // namespace

// A missing file, or an .osgb file that is no binary scene-graph file, is refused
// here: the scene-graph readers leak on those roads and say less.
osg::ref_ptr<osg::Node> KxReadOsgScene(const std::string& path, const osgDB::Options* options, std::string& error,
                                       bool withImages)
{
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), ignored)) {
        error = "file not found: " + path;
        return nullptr;
    }
    osg::ref_ptr<osg::Node> scene;
    if (!IsOsgbPath(path)) {
        scene = osgDB::readRefNodeFile(path, options);
    } else {
        static const unsigned char kBinaryMagic[8] = {0xA1, 0x0E, 0x91, 0x6C, 0x45, 0x45, 0xFB, 0x1A};
        std::vector<char> buffer(kStreamBufferSize);
        std::ifstream file;
        file.rdbuf()->pubsetbuf(buffer.data(), std::streamsize(buffer.size()));
        file.open(std::filesystem::u8path(path), std::ios::binary);
        char magic[sizeof kBinaryMagic] = {};
        if (!file.read(magic, sizeof magic) || std::memcmp(magic, kBinaryMagic, sizeof kBinaryMagic) != 0 ||
            !file.seekg(0)) {
            error = "not an OSGB file: " + path;
            return nullptr;
        }
        scene = ReadOsgb(path, file, options, withImages);
    }
    if (!scene)
        error = "cannot read " + path;
    return scene;
}

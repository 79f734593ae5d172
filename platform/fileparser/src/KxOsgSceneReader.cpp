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
#include <streambuf>

namespace {

bool IsOsgbPath(const std::string& path)
{
    std::string extension = std::filesystem::u8path(path).extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".osgb";
}

// The whole file in one read; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(path), error);
    if (error)
        return false;
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    bytes.resize(size);
    file.read(bytes.data(), std::streamsize(size));
    return file && std::uintmax_t(file.gcount()) == size;
}

// A read-only stream over bytes in memory, with the seeking the scene-graph
// reader uses to skip what it does not know.
class MemoryStreamBuffer : public std::streambuf {
public:
    explicit MemoryStreamBuffer(std::string& bytes)
    {
        setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::in))
            return pos_type(off_type(-1));
        char* const origin = from == std::ios_base::beg ? eback() : from == std::ios_base::cur ? gptr() : egptr();
        if (offset < eback() - origin || offset > egptr() - origin)
            return pos_type(off_type(-1));
        setg(eback(), origin + offset, egptr());
        return pos_type(gptr() - eback());
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

// An .osgb file is read whole and parsed from memory: the scene-graph reader
// asks its stream for a few bytes at a time, which a file stream turns into a
// system call every few kilobytes. The reader gets the options it would give
// itself when opening the file by name: binary, and the file's folder first
// among the places to look for what the file refers to.
osg::ref_ptr<osg::Node> ReadOsgb(const std::string& path, std::string& bytes, const osgDB::Options* options)
{
    osgDB::ReaderWriter* reader = osgDB::Registry::instance()->getReaderWriterForExtension("osgb");
    if (!reader)
        return nullptr;
    osg::ref_ptr<osgDB::Options> local =
        options ? static_cast<osgDB::Options*>(options->clone(osg::CopyOp::SHALLOW_COPY)) : new osgDB::Options;
    local->getDatabasePathList().push_front(osgDB::getFilePath(path));
    local->setPluginStringData("fileType", "Binary");
    MemoryStreamBuffer buffer(bytes);
    std::istream stream(&buffer);
    KxScopedImagePassThrough keepImageFiles;
    osgDB::ReaderWriter::ReadResult result = reader->readNode(stream, local.get());
    return result.validNode() ? osg::ref_ptr<osg::Node>(result.getNode()) : nullptr;
}

} // namespace

// A missing file, or an .osgb file that is no binary scene-graph file, is refused
// here: the scene-graph readers leak on those roads and say less.
osg::ref_ptr<osg::Node> KxReadOsgScene(const std::string& path, const osgDB::Options* options, std::string& error)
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
        std::string bytes;
        if (!ReadWholeFile(path, bytes) || bytes.size() < sizeof kBinaryMagic ||
            std::memcmp(bytes.data(), kBinaryMagic, sizeof kBinaryMagic) != 0) {
            error = "not an OSGB file: " + path;
            return nullptr;
        }
        scene = ReadOsgb(path, bytes, options);
    }
    if (!scene)
        error = "cannot read " + path;
    return scene;
}

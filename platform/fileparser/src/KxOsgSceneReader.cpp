// The scene graph of a model file, read as the model parsers read it.
#include <fileparser/KxOsgSceneReader.h>

#include <fileparser/KxFileParser.h>
#include <stream/KxFile.h>

#include "OsgImagePassThrough.h"
#include "OsgbCompressors.h"
#include "OsgbExternalFiles.h"
#include "OsgbFileBuffer.h"
#include "OsgbReadChecks.h"

#include <osgDB/FileNameUtils>
#include <osgDB/Registry>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <istream>
#include <new>
#include <sstream>
#include <stdexcept>

namespace {

bool IsOsgbPath(const std::string& path)
{
    std::string extension = std::filesystem::u8path(path).extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".osgb";
}

// An .osgb file is parsed through a large buffer of our own: the
// scene-graph reader asks its stream for a few bytes at a time, which the
// stream's default buffer turns into a system call every few kilobytes, while
// holding the whole file in memory would add its size to every reading
// thread's memory. The reader gets the options it would give itself when
// opening the file by name: binary, and the file's folder first among the
// places to look for what the file refers to.
constexpr size_t kStreamBufferSize = 256 * 1024;

// The strings the library reads before any property of the file's first
// object, where the checks of OsgbReadChecks.h begin: each must fit in the
// file. In a compressed file only the compressor's name is checked here.
bool HeaderFits(std::istream& in, std::streamoff size, std::string& reason)
{
    std::streamoff left = size - in.tellg();
    auto readUInt = [&](std::uint32_t& value) {
        left -= 4;
        return bool(in.read(reinterpret_cast<char*>(&value), 4));
    };
    auto skipString = [&](std::string* text, std::streamoff longest) {
        std::uint32_t length = 0;
        if (!readUInt(length) || std::streamoff(length) > std::min(left, longest))
            return false;
        left -= length;
        if (text) {
            text->resize(length);
            return bool(in.read(text->data(), length));
        }
        return bool(in.seekg(length, std::ios::cur));
    };
    std::uint32_t type = 0, version = 0, attributes = 0, domains = 0, domainVersion = 0;
    bool fits = readUInt(type) && readUInt(version) && readUInt(attributes);
    if (fits && (attributes & 0x1)) {
        fits = readUInt(domains) && std::streamoff(domains) <= left / 8;
        for (std::uint32_t i = 0; fits && i < domains; ++i)
            fits = skipString(nullptr, left) && readUInt(domainVersion);
    }
    constexpr std::streamoff kLongestCompressorName = 64;
    std::string compressor;
    fits = fits && skipString(&compressor, kLongestCompressorName);
    // The library looks a compressor it does not know for in libraries named
    // after it.
    if (fits && compressor != "0" && compressor != "zlib" && compressor != "null") {
        reason = "the file names a compressor this program does not know";
        return false;
    }
    std::string rootClass = "NULL";
    if (fits && compressor == "0")
        fits = (!(attributes & 0x2) || skipString(nullptr, left)) && skipString(&rootClass, left);
    if (!fits)
        reason = "the file's header is damaged";
    // The library looks a class it does not know for in libraries named after
    // it; the checks see the classes of the objects inside the first one.
    if (fits && !KxOsgbKnowsClass(rootClass)) {
        reason = kOsgbUnknownClass;
        return false;
    }
    in.clear();
    return fits && in.seekg(0);
}

osg::ref_ptr<osg::Node> ReadOsgb(const std::string& path, std::istream& stream, std::streamoff size,
                                 const osgDB::Options* options, bool withImages, KxOsgbImageScope* images,
                                 std::string& reason)
{
    osgDB::ReaderWriter* reader = osgDB::Registry::instance()->getReaderWriterForExtension("osgb");
    if (!reader)
        return nullptr;
    osg::ref_ptr<osgDB::Options> local =
        options ? static_cast<osgDB::Options*>(options->clone(osg::CopyOp::SHALLOW_COPY)) : new osgDB::Options;
    local->getDatabasePathList().push_front(osgDB::getFilePath(path));
    local->setPluginStringData("fileType", "Binary");
    local->setReadFileCallback(OsgbExternalFileGuard());
    KxScopedImagePassThrough keepImageFiles(withImages);
    KxScopedOsgbChecks checks(stream, size, osgDB::getFilePath(path), images ? images->setFolder : std::string());
    try {
        osgDB::ReaderWriter::ReadResult result = reader->readNode(stream, local.get());
        if (images)
            for (const std::string& line : checks.ImagesLeftOut())
                images->imagesLeftOut.push_back(path + ": " + line);
        if (result.validNode() && checks.Reason().empty()) {
            osg::ref_ptr<osg::Node> scene = result.getNode();
            if (const char* fault = KxOsgbSceneShapeFault(*scene)) {
                reason = fault;
                return nullptr;
            }
            return scene;
        }
        reason = checks.Reason().empty() ? result.message() : checks.Reason();
    } catch (const std::bad_alloc&) {
        reason = "there is not memory enough to read it";
    } catch (const std::exception& thrown) {
        // A read abandoned by the checks, or a fault the library throws.
        reason = checks.Reason().empty() ? thrown.what() : checks.Reason();
    }
    return nullptr;
}

// The scene of the .osgb file whose bytes `in` holds (`size` of them); null
// with a message naming `path` when they are no binary .osgb file or cannot be
// read.
osg::ref_ptr<osg::Node> ReadOsgbStream(std::istream& in, std::streamoff size, const std::string& path,
                                       const osgDB::Options* options, bool withImages, KxOsgbImageScope* images,
                                       std::string& error)
{
    // The checks know the classes of the serializer libraries loaded when they
    // were put in place: without them every class would read as unknown.
    KxFileParseManager::Initialize();
    static const unsigned char kBinaryMagic[8] = {0xA1, 0x0E, 0x91, 0x6C, 0x45, 0x45, 0xFB, 0x1A};
    char magic[sizeof kBinaryMagic] = {};
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, kBinaryMagic, sizeof kBinaryMagic) != 0) {
        error = "not an OSGB file: " + path;
        return nullptr;
    }
    std::string reason;
    osg::ref_ptr<osg::Node> scene;
    // A tile's read and conversion take a few times its size: past the largest
    // tile's, what several workers would take at once is more than a
    // conversion may have.
    if (std::uint64_t(size) > kOsgbLargestTileBytes)
        reason = "the file is larger than any tile";
    else if (HeaderFits(in, size, reason))
        scene = ReadOsgb(path, in, size, options, withImages, images, reason);
    if (!scene)
        error = "cannot read " + path + (reason.empty() ? std::string() : ": " + reason);
    return scene;
}

} // namespace

osg::ref_ptr<osg::Node> KxReadOsgbBytes(const std::string& bytes, const std::string& path,
                                        const osgDB::Options* options, std::string& error, bool withImages,
                                        KxOsgbImageScope* images)
{
    std::istringstream in(bytes);
    return ReadOsgbStream(in, std::streamoff(bytes.size()), path, options, withImages, images, error);
}

// A missing file, or an .osgb file that is no binary scene-graph file, is refused
// here: the scene-graph readers leak on those roads and say less. A file of
// any other kind is refused unopened: the library's readers for those (text
// scene files, OBJ) read what they name with no check, and crash on damaged
// input.
osg::ref_ptr<osg::Node> KxReadOsgScene(const std::string& path, const osgDB::Options* options, std::string& error,
                                       bool withImages, KxOsgbImageScope* images)
{
    if (!IsOsgbPath(path)) {
        error = "not an OSGB tile: " + path;
        return nullptr;
    }
    // A named pipe would block the open until some writer came.
    const NerqUnicodeString tile = NerqUnicodeString().FromStd(path);
    if (!KxFile::IsRegularFile(tile)) {
        error = KxFile::IsExist(tile) ? "cannot read " + path + ": the file is no regular file" : "file not found: " + path;
        return nullptr;
    }
    KxOsgbFileBuffer buffer;
    if (!buffer.Open(path, kStreamBufferSize)) {
        error = "cannot open " + path;
        return nullptr;
    }
    std::istream file(&buffer);
    return ReadOsgbStream(file, buffer.Size(), path, options, withImages, images, error);
}

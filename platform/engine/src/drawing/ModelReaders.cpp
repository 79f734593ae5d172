/*
 * Wraps the model library's S3MB and S3M parser as an OpenSceneGraph reader. A file path, or a
 * stream copied to a temporary file, goes to the parser, and the model tree it returns is
 * converted by ModelTreeToOsg. The conversion is given the folder that the tree's relative names
 * resolve against. A single reader is built lazily, after the parser manager is initialized, and
 * is added to the global registry at most once.
 */
#include "drawing/ModelReaders.h"

#include "drawing/ModelTreeToOsg.h"

#include <fileparser/KxFileParser.h>
#include <model/KxModelNode.h>

#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/Registry>

#include <QDir>
#include <QTemporaryFile>

#include <iterator>
#include <mutex>

namespace {

class S3mbReaderWriter : public osgDB::ReaderWriter
{
public:
    S3mbReaderWriter()
    {
        supportsExtension("s3mb", "S3MB model tiles");
        supportsExtension("s3m", "S3M model tiles");
    }

    const char* className() const override { return "S3MB model tiles"; }

    ReadResult readNode(const std::string& file, const Options* options) const override
    {
        std::string extension = osgDB::getLowerCaseFileExtension(file);
        // Any other extension is refused, so that the registry can try other readers.
        if (!acceptsExtension(extension))
            return ReadResult::FILE_NOT_HANDLED;
        std::string path = osgDB::findDataFile(file, options);
        if (path.empty())
            return ReadResult::FILE_NOT_FOUND;
        return Read(path, osgDB::getFilePath(path));
    }

    // Streams (a tile fetched over HTTP) go through a uniquely named file of the system's
    // temporary folder: the model library reads files.
    ReadResult readNode(std::istream& stream, const Options* options) const override
    {
        // The first database path, when the options carry one, is where the tile's relative names
        // resolve. The temporary copy's own folder would not hold its finer files.
        std::string folder = options && !options->getDatabasePathList().empty()
                                 ? options->getDatabasePathList().front()
                                 : std::string();
        QTemporaryFile copy(QDir::tempPath() + "/velmor-tile-XXXXXX.s3mb");
        if (!copy.open())
            return ReadResult::ERROR_IN_READING_FILE;
        // The whole stream is read into memory before writing. The temporary file is removed when
        // `copy` goes out of scope, after Read has returned.
        std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        if (copy.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !copy.flush())
            return ReadResult::ERROR_IN_READING_FILE;
        return Read(copy.fileName().toStdString(), folder);
    }

private:
    static ReadResult Read(const std::string& path, const std::string& folder)
    {
        KxModelImportParams params;
        params.SetFilePathName(NerqUnicodeString().FromStd(path));
        // The container carries its own magic: S3M and S3MB read alike, whatever the name says.
        KxFileParseModel* parser = KxFileParseManager::CreateFileParser(515, false);
        if (!parser)
            return ReadResult::ERROR_IN_READING_FILE;
        parser->SetParseModelNode(true);
        parser->SetIgnoreLod(true);
        ReadResult result(ReadResult::ERROR_IN_READING_FILE);
        if (parser->Open(params) && parser->GetModelNode()) {
            // Appends a slash so that names can be joined directly: "tiles" becomes "tiles/",
            // while "tiles/" and "" stay as they are.
            std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
            result = ReadResult(ModelTreeToOsg(*parser->GetModelNode(), base));
        } else {
            // On failure, the parser's last error becomes the result's message.
            result = ReadResult(parser->GetLastError().ToStd());
        }
        // Close and Release run on both paths, and only after the tree has been converted.
        parser->Close();
        parser->Release();
        return result;
    }
};

} // namespace

osgDB::ReaderWriter& S3mbTileReader()
{
    // As a function-local static, this runs once, on the first call, even with several threads.
    // The static ref_ptr keeps the reader alive for the rest of the program.
    static const osg::ref_ptr<osgDB::ReaderWriter> reader = [] {
        KxFileParseManager::Initialize();
        return new S3mbReaderWriter;
    }();
    return *reader;
}

void RegisterModelReaders()
{
    static std::once_flag once;
    // call_once keeps repeated calls from adding the same reader to the registry twice.
    std::call_once(once, []() { osgDB::Registry::instance()->addReaderWriter(&S3mbTileReader()); });
}

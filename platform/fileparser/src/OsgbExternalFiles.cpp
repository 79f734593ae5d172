#include "OsgbExternalFiles.h"

#include "OsgbReadChecks.h"

#include <osg/Notify>
#include <osgDB/FileNameUtils>
#include <osgDB/Registry>

#include <algorithm>
#include <filesystem>
#include <system_error>

const char* const kOsgbNamesAnotherFile = "the tile names another file to read with it";

namespace {

using ReadResult = osgDB::ReaderWriter::ReadResult;

// The kinds of image file a tile may keep beside it, each read by its image
// plugin alone.
const char* const kImageFileExtensions[] = {"jpg", "jpeg", "png", "bmp", "tga", "tif", "tiff", "dds"};

// `file` as a path inside `folder`, or empty when it lies outside or is missing.
std::filesystem::path InsideFolder(const std::string& folder, const std::string& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root = fs::canonical(fs::u8path(folder.empty() ? "." : folder), error);
    if (error)
        return {};
    const fs::path named = fs::u8path(file);
    const fs::path found = fs::canonical(named.is_absolute() ? named : root / named, error);
    if (error || !fs::is_regular_file(found, error))
        return {};
    const auto [rootEnd, foundAt] = std::mismatch(root.begin(), root.end(), found.begin(), found.end());
    return rootEnd == root.end() ? found : fs::path();
}

class ExternalFileGuard : public osgDB::ReadFileCallback {
public:
    ReadResult openArchive(const std::string& file, osgDB::ReaderWriter::ArchiveStatus status, unsigned int hint,
                           const osgDB::Options* options) override
    {
        return KxOsgbCheckedFolder() ? Refused(file) : ReadFileCallback::openArchive(file, status, hint, options);
    }
    ReadResult readObject(const std::string& file, const osgDB::Options* options) override
    {
        return KxOsgbCheckedFolder() ? Refused(file) : ReadFileCallback::readObject(file, options);
    }
    ReadResult readHeightField(const std::string& file, const osgDB::Options* options) override
    {
        return KxOsgbCheckedFolder() ? Refused(file) : ReadFileCallback::readHeightField(file, options);
    }
    ReadResult readNode(const std::string& file, const osgDB::Options* options) override
    {
        return KxOsgbCheckedFolder() ? Refused(file) : ReadFileCallback::readNode(file, options);
    }
    ReadResult readShader(const std::string& file, const osgDB::Options* options) override
    {
        return KxOsgbCheckedFolder() ? Refused(file) : ReadFileCallback::readShader(file, options);
    }
    ReadResult readScript(const std::string& file, const osgDB::Options* options) override
    {
        return KxOsgbCheckedFolder() ? Refused(file) : ReadFileCallback::readScript(file, options);
    }
    ReadResult readImage(const std::string& file, const osgDB::Options* options) override
    {
        const std::string* folder = KxOsgbCheckedFolder();
        if (!folder)
            return ReadFileCallback::readImage(file, options);
        const std::string extension = osgDB::getFileExtension(file);
        const std::filesystem::path found =
            OsgbIsImageFileExtension(extension) ? InsideFolder(*folder, file) : std::filesystem::path();
        osgDB::ReaderWriter* reader =
            found.empty() ? nullptr : osgDB::Registry::instance()->getReaderWriterForExtension(extension);
        if (!reader) {
            OSG_WARN << "an image file the tile names is left out (not an image file inside its folder): " << file
                     << std::endl;
            return ReadResult(ReadResult::FILE_NOT_FOUND);
        }
        return reader->readImage(found.u8string(), options);
    }

private:
    static ReadResult Refused(const std::string& file)
    {
        OSG_WARN << kOsgbNamesAnotherFile << ": " << file << std::endl;
        KxOsgbNoteFault(kOsgbNamesAnotherFile);
        return ReadResult(kOsgbNamesAnotherFile);
    }
};

} // namespace

bool OsgbIsImageFileExtension(const std::string& extension)
{
    const std::string lower = osgDB::convertToLowerCase(extension);
    return std::find(std::begin(kImageFileExtensions), std::end(kImageFileExtensions), lower) !=
           std::end(kImageFileExtensions);
}

osgDB::ReadFileCallback* OsgbExternalFileGuard()
{
    static const osg::ref_ptr<osgDB::ReadFileCallback> guard = new ExternalFileGuard;
    return guard.get();
}

void InstallOsgbExternalFileGuard()
{
    osgDB::Registry::instance()->setReadFileCallback(OsgbExternalFileGuard());
}

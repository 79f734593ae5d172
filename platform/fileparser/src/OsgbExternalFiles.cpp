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

// `file`, named by a tile of `folder`, as a path inside `setFolder` after
// ".." and symbolic links are resolved; empty, with the reason, when it is
// missing or lies outside.
std::filesystem::path InsideSet(const std::string& folder, const std::string& setFolder, const std::string& file,
                                std::string& why)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path set = fs::canonical(fs::u8path(setFolder.empty() ? "." : setFolder), error);
    const fs::path here = error ? fs::path() : fs::canonical(fs::u8path(folder.empty() ? "." : folder), error);
    const fs::path named = fs::u8path(file);
    const fs::path found = error ? fs::path() : fs::canonical(named.is_absolute() ? named : here / named, error);
    if (error || !fs::is_regular_file(found, error)) {
        why = "it is missing";
        return {};
    }
    const auto [setEnd, foundAt] = std::mismatch(set.begin(), set.end(), found.begin(), found.end());
    if (setEnd != set.end()) {
        why = "it lies outside the tile set's folder";
        return {};
    }
    return found;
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
        std::string why = "it is no image file";
        const std::filesystem::path found = OsgbIsImageFileExtension(extension)
                                                ? InsideSet(*folder, *KxOsgbCheckedSetFolder(), file, why)
                                                : std::filesystem::path();
        osgDB::ReaderWriter* reader =
            found.empty() ? nullptr : osgDB::Registry::instance()->getReaderWriterForExtension(extension);
        if (!found.empty() && !reader)
            why = "no reader knows its kind";
        ReadResult result =
            reader ? reader->readImage(found.u8string(), options) : ReadResult(ReadResult::FILE_NOT_FOUND);
        if (reader && !result.validImage())
            why = "it does not decode";
        if (!result.validImage()) {
            OSG_WARN << "the image file " << file << " is left out: " << why << std::endl;
            KxOsgbNoteImageLeftOut("the image file " + file, why);
        }
        return result;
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

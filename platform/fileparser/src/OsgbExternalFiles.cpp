/*
 * Guards the reads the library makes for files a tile names. While a tile's folder is checked, the
 * archive, object, height-field, node, shader and script reads overridden here are refused and
 * noted as a fault. Images are read only when their extension is an image kind, their path
 * resolves to a regular file inside the set's folder, and their bytes fit the tile's shared
 * budget; the bytes then go to KxKeepImageFile. With no folder checked, every call goes to the
 * library's default. One static guard serves all reads once installed on the registry.
 */
#include "OsgbExternalFiles.h"

#include "ImageFileHeaders.h"
#include "OsgImagePassThrough.h"
#include "OsgbCompressors.h"
#include "OsgbReadChecks.h"

#include <base/NerqUnicodeString.h>
#include <stream/KxFile.h>

#include <osg/Notify>
#include <osgDB/FileNameUtils>
#include <osgDB/Registry>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The fault noted, and the message returned, for every refused read.
const char* const kOsgbNamesAnotherFile = "the tile names another file to read with it";

namespace {

// Shared by the check on the path and the check on the opened file.
const char* const kNoRegularFile = "it is no regular file";

using ReadResult = osgDB::ReaderWriter::ReadResult;

// `file`, named by a tile of `folder`, as a path inside `setFolder` after
// ".." and symbolic links are resolved; empty, with the reason, when it is
// missing, lies outside or is no regular file.
std::filesystem::path InsideSet(const std::string& folder, const std::string& setFolder, const std::string& file,
                                std::string& why)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // An empty folder means the current directory. Once `error` is set, each later step is
    // skipped, so any failure reads as missing.
    const fs::path set = fs::canonical(fs::u8path(setFolder.empty() ? "." : setFolder), error);
    const fs::path here = error ? fs::path() : fs::canonical(fs::u8path(folder.empty() ? "." : folder), error);
    const fs::path named = fs::u8path(file);
    // An absolute name is taken as it is; a relative one is resolved against the folder of the
    // tile that names it.
    const fs::path found = error ? fs::path() : fs::canonical(named.is_absolute() ? named : here / named, error);
    if (error) {
        why = "it is missing";
        return {};
    }
    // Compares whole path components, not characters: with the set at /data/a, /data/ab/x fails
    // because "a" and "ab" differ.
    const auto [setEnd, foundAt] = std::mismatch(set.begin(), set.end(), found.begin(), found.end());
    if (setEnd != set.end()) {
        why = "it lies outside the tile set's folder";
        return {};
    }
    // A pipe would block the read for ever, a device never end.
    if (!KxFile::IsRegularFile(NerqUnicodeString().FromStd(found.u8string()))) {
        why = kNoRegularFile;
        return {};
    }
    return found;
}

// The bytes of the image file at `path`, within what the image files of the
// tile being read may take together; false with the reason when they cannot
// be read. The file is opened without waiting, and read only when it is still
// a regular file once open: it may have been replaced since it was looked at.
bool ReadImageFileBytes(const std::filesystem::path& path, std::vector<unsigned char>& bytes, std::string& why)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the fstat below then rejects
    // it.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (file < 0 || fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = file < 0 ? "it cannot be opened" : kNoRegularFile;
        if (file >= 0)
            close(file);
        return false;
    }
    const std::uint64_t size = std::uint64_t(info.st_size);
    // The refusal message divides the bound by 2^20: 32 << 20 bytes gives "32 MB".
    if (!KxTakeImageFileBytes(size)) {
        close(file);
        why = "the image files the tile names take more than " + std::to_string(kOsgbLargestTileBytes >> 20) +
              " MB together";
        return false;
    }
    bytes.resize(size);
    std::uint64_t done = 0;
    while (done < size) {
        // Short reads continue the loop; end of file or an error stops it, and the size check
        // below fails the read.
        const ssize_t got = read(file, bytes.data() + done, size - done);
        if (got <= 0)
            break;
        done += std::uint64_t(got);
    }
    close(file);
    if (done != size) {
        why = "it cannot be read";
        return false;
    }
    return true;
}

class ExternalFileGuard : public osgDB::ReadFileCallback {
public:
    ReadResult openArchive(const std::string& file, osgDB::ReaderWriter::ArchiveStatus status, unsigned int hint,
                           const osgDB::Options* options) override
    {
        // Refused only while a checked tile is being read; other reads keep the library's
        // behaviour.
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
        // A reader that needs no texture opens no image file.
        if (KxImageFilesLeftUnread())
            return ReadResult(new osg::Image);
        const std::string extension = osgDB::getFileExtension(file);
        const std::string label = "the image file " + file;
        std::string why = "it is no image file";
        std::vector<unsigned char> bytes;
        // For a name of any other extension, no path is resolved and the reason stays "it is no
        // image file".
        const std::filesystem::path found = OsgbIsImageFileExtension(extension)
                                                ? InsideSet(*folder, *KxOsgbCheckedSetFolder(), file, why)
                                                : std::filesystem::path();
        if (!found.empty() && ReadImageFileBytes(found, bytes, why)) {
            const osg::ref_ptr<osg::Image> image = KxKeepImageFile(std::move(bytes), extension, label, options);
            // When KxKeepImageFile returns no image, the read fails as not found.
            return image ? ReadResult(image.get()) : ReadResult(ReadResult::FILE_NOT_FOUND);
        }
        OSG_WARN << label << " is left out: " << why << std::endl;
        // The left-out image is recorded and the tile's read goes on, only without this texture.
        KxOsgbNoteImageLeftOut(label, why);
        return ReadResult(ReadResult::FILE_NOT_FOUND);
    }

private:
    static ReadResult Refused(const std::string& file)
    {
        OSG_WARN << kOsgbNamesAnotherFile << ": " << file << std::endl;
        KxOsgbNoteFault(kOsgbNamesAnotherFile);
        // A result built from a string is a failed read that carries this reason.
        return ReadResult(kOsgbNamesAnotherFile);
    }
};

} // namespace

bool OsgbIsImageFileExtension(const std::string& extension)
{
    return KxImageFileKindOfExtension(extension) != KxImageFileKind::Unknown;
}

osgDB::ReadFileCallback* OsgbExternalFileGuard()
{
    // A function-local static is built once, even with several threads calling; the ref_ptr keeps
    // the guard alive, so every caller gets the same object.
    static const osg::ref_ptr<osgDB::ReadFileCallback> guard = new ExternalFileGuard;
    return guard.get();
}

void InstallOsgbExternalFileGuard()
{
    // Takes the place of whatever read callback the registry held before.
    osgDB::Registry::instance()->setReadFileCallback(OsgbExternalFileGuard());
}

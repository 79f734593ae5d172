#include "drawing/PagedTileSet.h"

#include "drawing/ModelReaders.h"
#include "drawing/OsgbTiles.h"
#include "network/ServedTiles.h"

#include <base/NerqUnicodeString.h>
#include <stream/KxFile.h>

#include <osgDB/FileNameUtils>

#include <QByteArray>
#include <QDir>
#include <QUrl>

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

namespace {

using ReadResult = osgDB::ReaderWriter::ReadResult;

const char* const kKindKey = "velmor.tiles.kind";
const char* const kLocalFolderKey = "velmor.tiles.local";
// Where the tiles on the path from the root tile lie, each ended by a NUL (no path holds one).
const char* const kTilesAboveKey = "velmor.tiles.above";
const char* const kOnThePath = "it lies on the path from the root tile to the tile that names it";

// The files a cache has named as lying on the path to the tile naming them. Every copy of the
// cache's read options holds the one object (the pager reads with copies, on several threads).
class FilesNamedOnThePath : public osg::Referenced
{
public:
    bool AddFirst(const std::string& place) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPlaces.insert(place).second;
    }

private:
    mutable std::mutex mMutex;
    mutable std::set<std::string> mPlaces;
};

const char* KindName(TileKind kind)
{
    return kind == TileKind::Osgb ? "osgb" : "s3mb";
}

std::optional<TileKind> KindOfSet(const osgDB::Options* options)
{
    const std::string name = options ? options->getPluginStringData(kKindKey) : std::string();
    for (TileKind kind : {TileKind::Osgb, TileKind::S3mb})
        if (name == KindName(kind))
            return kind;
    return std::nullopt;
}

// A local tile's path inside the cache's folder, ".." folded; empty outside it.
std::string PathInSet(const std::string& file, const osgDB::Options& options)
{
    const std::string folder = options.getPluginStringData(kLocalFolderKey);
    NerqUnicodeString resolved;
    if (folder.empty() ||
        !KxFile::ResolveInFolder(NerqUnicodeString().FromStd(folder), NerqUnicodeString().FromStd(file), resolved))
        return std::string();
    return resolved.ToStd();
}

// What a tile is, whatever names it: a served tile's address with "." and ".." folded, as the
// server will read it; a local tile's path in the set with symbolic links followed (empty
// outside the set).
std::string PlaceOfServedTile(const std::string& file)
{
    QUrl url(QUrl::fromPercentEncoding(QByteArray::fromStdString(file)));
    url.setPath(QDir::cleanPath(url.path()));
    return url.toString().toStdString();
}

std::string PlaceOfLocalTile(const std::string& pathInSet)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::u8path(pathInSet), error);
    return pathInSet.empty() || error ? pathInSet : real.u8string();
}

std::string PlaceOfTile(const std::string& file, const osgDB::Options& options)
{
    return IsServedTile(file) ? PlaceOfServedTile(file) : PlaceOfLocalTile(PathInSet(file, options));
}

bool IsOnThePath(const std::string& place, const osgDB::Options& options)
{
    const std::string above = options.getPluginStringData(kTilesAboveKey);
    for (size_t start = 0, end; (end = above.find('\0', start)) != std::string::npos; start = end + 1)
        if (above.compare(start, end - start, place) == 0)
            return true;
    return false;
}

ReadResult ReadLocalTile(const std::string& path, TileKind kind, const osgDB::Options& options)
{
    if (path.empty())
        return ReadResult("it lies outside the cache's folder");
    // Not sought elsewhere, as the library's readers seek a missing file by its name alone.
    const NerqUnicodeString file = NerqUnicodeString().FromStd(path);
    if (!KxFile::IsExist(file))
        return ReadResult("it is missing");
    // Opening a named pipe would hold the pager's thread until a writer comes.
    if (!KxFile::IsRegularFile(file))
        return ReadResult("it is not a regular file");
    const std::string folder = options.getPluginStringData(kLocalFolderKey);
    return kind == TileKind::Osgb ? ReadOsgbTile(path, &options, folder) : S3mbTileReader().readNode(path, &options);
}

} // namespace

std::optional<TileKind> TileKindOfFile(const std::string& file)
{
    const std::string extension = osgDB::getLowerCaseFileExtension(file);
    if (extension == "osgb")
        return TileKind::Osgb;
    if (extension == "s3mb" || extension == "s3m")
        return TileKind::S3mb;
    return std::nullopt;
}

void SetPagedTileSet(osgDB::Options& options, std::optional<TileKind> kind, const std::string& localFolder)
{
    options.setPluginStringData(kKindKey, kind ? KindName(*kind) : "");
    options.setPluginStringData(kLocalFolderKey, localFolder);
    options.setPluginStringData(kTilesAboveKey, std::string());
    options.setUserData(new FilesNamedOnThePath);
}

ReadResult ReadTileOfSet(const std::string& file, const osgDB::Options* options)
{
    const std::optional<TileKind> kind = KindOfSet(options);
    if (!kind || TileKindOfFile(file) != kind)
        return ReadResult("it is not a tile of the cache's kind");
    if (IsServedTile(file)) {
        if (IsOnThePath(PlaceOfServedTile(file), *options))
            return ReadResult(kOnThePath);
        return ReadServedTile(file, *kind, options);
    }
    const std::string path = PathInSet(file, *options);
    if (!path.empty() && IsOnThePath(PlaceOfLocalTile(path), *options))
        return ReadResult(kOnThePath);
    return ReadLocalTile(path, *kind, *options);
}

osgDB::Options* OptionsBelowTile(const std::string& file, const osgDB::Options& options)
{
    // A shallow copy: the copies share the cache's record of files named.
    osg::ref_ptr<osgDB::Options> below = options.cloneOptions();
    below->setPluginStringData(kTilesAboveKey,
                               options.getPluginStringData(kTilesAboveKey) + PlaceOfTile(file, options) + '\0');
    return below.release();
}

bool IsNamedNow(const std::string& file, const std::string& reason, const osgDB::Options* options)
{
    if (reason != kOnThePath || !options)
        return true;
    const auto* named = dynamic_cast<const FilesNamedOnThePath*>(options->getUserData());
    return !named || named->AddFirst(PlaceOfTile(file, *options));
}

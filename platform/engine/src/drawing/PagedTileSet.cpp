#include "drawing/PagedTileSet.h"

#include "drawing/ModelReaders.h"
#include "drawing/OsgbTiles.h"
#include "network/ServedTiles.h"

#include <base/NerqUnicodeString.h>
#include <stream/KxFile.h>

#include <osgDB/FileNameUtils>

#include <filesystem>
#include <system_error>

namespace {

using ReadResult = osgDB::ReaderWriter::ReadResult;

const char* const kKindKey = "velmor.tiles.kind";
const char* const kLocalFolderKey = "velmor.tiles.local";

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

ReadResult ReadLocalTile(const std::string& file, TileKind kind, const osgDB::Options& options)
{
    const std::string folder = options.getPluginStringData(kLocalFolderKey);
    NerqUnicodeString resolved;
    if (folder.empty() ||
        !KxFile::ResolveInFolder(NerqUnicodeString().FromStd(folder), NerqUnicodeString().FromStd(file), resolved))
        return ReadResult("it lies outside the cache's folder");
    const std::string path = resolved.ToStd();
    // Not sought elsewhere, as the library's readers seek a missing file by its name alone.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), error))
        return ReadResult("it is missing");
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
}

ReadResult ReadTileOfSet(const std::string& file, const osgDB::Options* options)
{
    const std::optional<TileKind> kind = KindOfSet(options);
    if (!kind || TileKindOfFile(file) != kind)
        return ReadResult("it is not a tile of the cache's kind");
    if (IsServedTile(file))
        return ReadServedTile(file, *kind, options);
    return ReadLocalTile(file, *kind, *options);
}

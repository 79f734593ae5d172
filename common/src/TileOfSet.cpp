/*
 * Checks whether a tile path lies inside its set's folder and has the set's extension. It also
 * builds the one-line messages for tiles left out of a conversion, each starting with the file.
 * Files whose names change on the trip through NerqUnicodeString are listed.
 */
#include <common/TileOfSet.h>

#include <stream/KxFile.h>

#include <filesystem>

// Reasons that are passed to LinkLeftOut as `why`.
const char kLinkLeadsOutside[] = "leads outside the tile set's folder; left out";
const char kLinkToNoTile[] = "is no tile of the set's kind; left out";
const char kLinkLeadsBack[] = "leads back to itself or to a tile above it, a cycle; left out";
const char kLinkNameNotUtf8[] = "names a file whose name is not UTF-8 text, which cannot be found; left out";

// The resolved path is discarded; only whether ResolveInFolder succeeds counts.
bool LiesInsideTileSet(const NerqUnicodeString& setFolder, const NerqUnicodeString& path)
{
    NerqUnicodeString resolved;
    return KxFile::ResolveInFolder(setFolder, path, resolved);
}

// Compares extensions ignoring case, and the filter is read as a file name, so "*.osgb" matches
// TILE.OSGB.
bool IsTileOfKind(const NerqUnicodeString& path, const NerqUnicodeString& filter)
{
    return KxFile::GetExt(path).CompareNoCase(KxFile::GetExt(filter)) == 0;
}

std::string OutsideTileSetFailure(const std::string& file)
{
    return file + ": the file leads outside the tile set's folder; not converted";
}

std::string UnreachedTileLeftOut(const std::string& file)
{
    return file + ": no root tile of the output reaches it; its converted tile is not kept";
}

std::string RootlessTileLeftOut(const std::string& file, const std::string& root)
{
    return file + ": its folder's root file " + root + " is missing; not converted";
}

std::string LinkLeftOut(const std::string& file, const std::string& link, const char* why)
{
    return file + ": its link to " + link + " " + why;
}

// An entry is listed when its name changes on the trip through NerqUnicodeString and back, it has
// the filter's extension, and it is a regular file. A directory error ends the listing with what
// was found so far.
std::vector<std::string> TilesNamedInAnotherEncoding(const NerqUnicodeString& folder, const NerqUnicodeString& filter)
{
    std::vector<std::string> lines;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder.ToStd(), error), end; !error && entry != end;
         entry.increment(error)) {
        const NerqUnicodeString shown = NerqUnicodeString().FromStd(entry->path().string());
        if (shown.ToStd() == entry->path().string() || !IsTileOfKind(shown, filter) || !entry->is_regular_file(error))
            continue;
        lines.push_back(shown.ToStd() + ": its name is not UTF-8 text; not converted");
    }
    return lines;
}

#include <common/TileOfSet.h>

#include <stream/KxFile.h>

const char kLinkLeadsOutside[] = "leads outside the tile set's folder; left out";
const char kLinkToNoTile[] = "is no tile of the set's kind; left out";

bool LiesInsideTileSet(const NerqUnicodeString& setFolder, const NerqUnicodeString& path)
{
    NerqUnicodeString resolved;
    return KxFile::ResolveInFolder(setFolder, path, resolved);
}

bool IsTileOfKind(const NerqUnicodeString& path, const NerqUnicodeString& filter)
{
    return KxFile::GetExt(path).CompareNoCase(KxFile::GetExt(filter)) == 0;
}

std::string OutsideTileSetFailure(const std::string& file)
{
    return file + ": the file leads outside the tile set's folder; not converted";
}

std::string LinkLeftOut(const std::string& file, const std::string& link, const char* why)
{
    return file + ": its link to " + link + " " + why;
}

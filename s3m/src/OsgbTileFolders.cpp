// Root files, worker groups and the JSON profile of the OSGB to S3MB road.
#include <s3m/OsgbTileFolders.h>
#include <s3m/ProfileBounds.h>

#include <cache/KxS3MBSCP.h>
#include <common/ListDirectoryFiles.h>
#include <common/ProfileEntries.h>
#include <common/TileOfSet.h>
#include <stream/KxFile.h>
#include <toolkit/KxMarkup.h>

#include <set>

namespace {

NerqArray<NerqUnicodeString> OsgbFilter()
{
    NerqArray<NerqUnicodeString> filters;
    filters.Add(u"*.osgb");
    return filters;
}

// A profile entry that gives no folder is named: the user would otherwise
// miss the folder in the output without a word. A root file that is missing
// is kept in `missing`.
void AddIfOsgbFile(const NerqUnicodeString& base, const NerqUnicodeString& name,
                   NerqArray<NerqUnicodeString>& rootFiles, std::vector<std::string>* refused,
                   std::vector<NerqUnicodeString>& missing)
{
    // The name is resolved against the profile's folder, and the extension is compared without
    // regard to case.
    const NerqUnicodeString path = KxFile::GetAbsolutePath(base, name);
    NerqUnicodeString extension;
    KxFile::SplitPath(path, nullptr, nullptr, &extension);
    // Entries that are not OSGB files are refused but not added to `missing`, so their folders are
    // not listed.
    if (extension.CompareNoCase(u".osgb") != 0) {
        if (refused)
            refused->push_back(name.ToStd() + ": not an OSGB tile, its folder is not converted");
    } else if (!KxFile::IsExist(path)) {
        if (refused)
            refused->push_back(name.ToStd() + ": no such root file, its folder is not converted");
        // A missing root is recorded even when no refusal list is given.
        missing.push_back(path);
    } else {
        rootFiles.Add(path);
    }
}

// The tiles of a folder whose root file is missing are named, each, unless
// another root file of the folder has it converted.
void NameRootlessTiles(const std::vector<NerqUnicodeString>& missing, const NerqArray<NerqUnicodeString>& rootFiles,
                       std::vector<std::string>& refused)
{
    // `named` keeps a folder from being listed twice when several missing roots share it.
    std::set<NerqUnicodeString> converted, named;
    for (std::uint64_t i = 0; i < rootFiles.GetSize(); ++i)
        converted.insert(KxFile::GetDir(rootFiles[i]));
    for (const NerqUnicodeString& root : missing) {
        const NerqUnicodeString folder = KxFile::GetDir(root);
        if (converted.count(folder) != 0 || !named.insert(folder).second)
            continue;
        NerqArray<NerqUnicodeString> tiles;
        ListDirectoryFiles(tiles, folder, OsgbFilter(), true);
        for (std::uint64_t i = 0; i < tiles.GetSize(); ++i)
            refused.push_back(RootlessTileLeftOut(tiles[i].ToStd(), root.ToStd()));
    }
}

} // namespace

// Supports two layouts. If OSGB files lie beside the profile, the first is a root, and each
// subfolder adds its first OSGB file. Otherwise the roots come from the profile's entries. A
// missing path, or one not ending in ".scp", adds nothing.
void ListOSGBRootFiles(NerqUnicodeString profilePath, NerqArray<NerqUnicodeString>& rootFiles,
                       std::vector<std::string>* refused)
{
    if (!KxFile::IsExist(profilePath) || KxFile::GetExt(profilePath).CompareNoCase(u".scp") != 0)
        return;
    const NerqUnicodeString folder = KxFile::GetDir(KxFile::GetAbsolutePath(u"./", profilePath));
    NerqArray<NerqUnicodeString> beside;
    ListDirectoryFiles(beside, folder, OsgbFilter(), false);
    if (beside.GetSize() > 0) {
        // Which file counts as first depends on the listing order.
        rootFiles.Add(KxFile::GetAbsolutePath(folder, beside[0]));
        const NerqArray<NerqUnicodeString> entries = KxFile::ListFiles(folder, u"*", KxFile::ListFoldersOnly);
        for (std::uint64_t i = 0; i < entries.GetSize(); ++i) {
            const NerqUnicodeString sub = KxFile::GetAbsolutePath(folder, entries[i] + u"/");
            // A subfolder that resolves outside the profile's folder is refused and skipped.
            if (!LiesInsideTileSet(folder, sub)) {
                if (refused)
                    refused->push_back(sub.ToStd() + ": its tile folder leads outside the tile set's folder");
                continue;
            }
            const NerqArray<NerqUnicodeString> tiles = KxFile::ListFiles(sub, u"*.osgb", KxFile::ListFilesOnly);
            if (tiles.GetSize() > 0)
                rootFiles.Add(KxFile::GetAbsolutePath(sub, tiles[0]));
        }
        return;
    }
    KxMarkup markup;
    if (!markup.Load(profilePath))
        return;
    std::vector<NerqUnicodeString> missing;
    for (const ProfileEntry& entry : ReadProfileEntries(markup))
        AddIfOsgbFile(folder, entry.name, rootFiles, refused, missing);
    if (refused)
        NameRootlessTiles(missing, rootFiles, *refused);
}

// Up to 8 files get one group each. Beyond that, share = n / 8, and file i goes to group min(i /
// share, 8). For example, 20 files give share 2, two files each in groups 0 to 7, and files 16 to
// 19 in group 8. With 16 files, group 8 stays empty.
std::vector<NerqArray<NerqUnicodeString>> SplitIntoWorkerGroups(const NerqArray<NerqUnicodeString>& rootFiles)
{
    const std::uint64_t n = rootFiles.GetSize();
    std::vector<NerqArray<NerqUnicodeString>> groups;
    if (n <= 8) {
        for (std::uint64_t i = 0; i < n; ++i) {
            groups.emplace_back();
            groups.back().Add(rootFiles[i]);
        }
        return groups;
    }
    const std::uint64_t share = n / 8;
    groups.resize(9);
    for (std::uint64_t i = 0; i < n; ++i)
        groups[std::min<std::uint64_t>(i / share, 8)].Add(rootFiles[i]);
    return groups;
}

// Only finished folders are listed. Their boxes are merged into the overall bounds, which are left
// unset while that merge is empty.
bool WriteOSGBS3MBProfile(KxS3MBSCP& writer, const NerqPoint3D& position,
                          const std::map<NerqUnicodeString, S3MBWorkShared::TileFolder>& folders,
                          const NerqUnicodeString& path)
{
    std::vector<NerqUnicodeString> names;
    std::vector<KxBoundingBox> boxes;
    KxBoundingBox all;
    for (const auto& [key, folder] : folders) {
        if (!folder.finished)
            continue;
        names.push_back(key);
        boxes.push_back(folder.box);
        all.Merge(folder.box);
    }
    if (!all.IsEmpty())
        writer.SetGeoBounds(ProfileGeoBounds(all, position));
    writer.SetTiles(names, boxes);
    return writer.SaveToJsonFile(path);
}

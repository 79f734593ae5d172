// Tile-folder JSON from the level-of-detail tree.
#include <tiles3d/FolderJson.h>

#include <tiles3d/ExportPaths.h>
#include <tiles3d/TilesetFrame.h>

#include <cache/KxFilePagedInfo.h>
#include <model/KxModelNode.h>
#include <model/KxModelPagedLOD.h>
#include <model/KxModelPagedPatch.h>
#include <stream/KxFile.h>

namespace {

// Invalid for a patch without a box (its file could not be read).
KxBoundingSphere PatchSphere(const KxModelPagedPatch& patch)
{
    KxBoundingBox box = patch.GetBoundingBox();
    if (box.IsEmpty())
        return KxBoundingSphere();
    KxBoundingSphere sphere;
    // The sphere is taken in the patch's own frame, so no placement matrix is applied.
    BoxToBoundingSphere(box, sphere, KxMatrix4d::IDENTITY);
    return sphere;
}

std::string ContentUrl(const KxModelPagedPatch& patch, const NerqUnicodeString& extension)
{
    return KxFile::ChangeExt(patch.GetFileName(), extension).ToStd();
}

// The source files of a patch and of the patches below it that the JSON
// holds: WriteChildTiles leaves out a tile without volume with its children.
template <class SourceKey>
void AddTreeFiles(const KxModelPagedPatch& patch, const PatchSpheres& spheres, const SourceKey& sourceKey,
                  std::set<std::filesystem::path>& files)
{
    // The patch's own file is always added. A child is followed only if it has a valid sphere in
    // the map, so a child left out of the JSON takes its whole subtree out of the file set too.
    files.insert(sourceKey(patch));
    for (const KxModelPagedPatch* child : patch.GetChildren()) {
        const auto found = child ? spheres.find(child) : spheres.end();
        if (found != spheres.end() && found->second.IsValid())
            AddTreeFiles(*child, spheres, sourceKey, files);
    }
}

} // namespace

// Works bottom-up. Each patch's sphere is its own box sphere grown by the spheres returned from
// all its children. The result is stored under the patch's address, so the map is valid only while
// the tree's patches live.
KxBoundingSphere ComputePatchSpheres(const KxModelPagedPatch& patch, PatchSpheres& spheres)
{
    KxBoundingSphere sphere = PatchSphere(patch);
    for (const KxModelPagedPatch* child : patch.GetChildren())
        if (child)
            sphere.ExpandBy(ComputePatchSpheres(*child, spheres));
    // The patch is stored after its children, so one call fills the map for every non-null patch
    // in the subtree.
    spheres[&patch] = sphere;
    return sphere;
}

// Only the first paged LOD is read. A null node, a node without LODs or a null LOD gives an empty
// list.
std::vector<KxModelPagedPatch*> GetRootPatches(KxModelNode* node)
{
    if (!node || node->GetPagedLODCount() == 0)
        return {};
    const KxModelPagedLOD* lod = node->GetPagedLOD(0);
    std::vector<KxModelPagedPatch*> patches;
    for (int i = 0; lod && i < lod->GetPagedPatchCount(); ++i)
        patches.push_back(lod->GetPagedPatch(i));
    return patches;
}

// Recurses with half the error at each level: an error of 40 writes 40 for these tiles, 20 for
// their children and 10 below that. Once ok is false no writer call is made, but tiles without
// volume are still logged.
bool WriteChildTiles(TilesetJsonWriter& writer, const std::vector<KxModelPagedPatch*>& patches, double error,
                     KxMatrix4d matrix, const NerqUnicodeString& extension, const PatchSpheres& spheres,
                     const HasContent& hasContent)
{
    bool ok = true;
    for (const KxModelPagedPatch* patch : patches) {
        if (!patch)
            continue;
        const auto found = spheres.find(patch);
        // A patch missing from the map falls back to its own box sphere.
        const KxBoundingSphere sphere = found != spheres.end() ? found->second : PatchSphere(*patch);
        if (!sphere.IsValid()) {
            RecordExportLog("tile without volume left out: " + patch->GetFileName().ToStd(), __FILE__, __LINE__);
            continue;
        }
        ok = ok && writer.StartObject() && WriteBoundingSphere(writer, sphere);
        // An empty hasContent means every tile gets a content link.
        if (!hasContent || hasContent(*patch))
            ok = ok && WriteContentUrl(writer, ContentUrl(*patch, extension));
        ok = ok && writer.Key("geometricError") && writer.Double(error);
        if (!patch->GetChildren().empty()) {
            ok = ok && writer.Key("children") && writer.StartArray() &&
                 WriteChildTiles(writer, patch->GetChildren(), error * 0.5, matrix, extension, spheres, hasContent) &&
                 writer.EndArray();
        }
        ok = ok && writer.EndObject();
    }
    return ok;
}

bool WriteTileFolderJson(const NerqUnicodeString& sourceFolder, const NerqUnicodeString& outputFolder,
                         const NerqUnicodeString& rootFile, const NerqUnicodeString& extension,
                         KxBoundingSphere* rootSphere, const KxFilePagedInfo::TileFiles& known,
                         const std::set<std::filesystem::path>& unconverted, FolderReach* reach)
{
    NerqUnicodeString jsonPath;
    // The JSON takes the root file's path with the extension changed to json. A path that leaves
    // the output folder is refused, and nothing is written.
    if (!ResolveOutputPath(outputFolder, KxFile::ChangeExt(rootFile, u"json"), jsonPath))
        return false;

    // The tree is taken straight from the paged-tile reader: no tree file is
    // written into the user's output folder. Links reach the whole tile set,
    // whose files are converted at the same relative place.
    KxFilePagedInfo tree;
    if (!tree.OpenTile(sourceFolder, rootFile, known, sourceFolder)) {
        RecordExportLog("no level-of-detail tree for " + rootFile.ToStd(), __FILE__, __LINE__);
        return false;
    }
    const std::vector<KxModelPagedPatch*> patches = GetRootPatches(tree.GetModelNode());
    // The tree is closed on this path before returning.
    if (patches.empty() || !patches.front()) {
        tree.Close();
        RecordExportLog("empty level-of-detail tree for " + rootFile.ToStd(), __FILE__, __LINE__);
        return false;
    }
    const KxModelPagedPatch& root = *patches.front();
    PatchSpheres spheres;
    const KxBoundingSphere sphere = ComputePatchSpheres(root, spheres);
    // A root file without geometry has no volume; its folder's tile set is
    // still written with a sound one (the caller is handed the invalid sphere
    // and grows nothing by it).
    const KxBoundingSphere written = WrittenVolume(sphere);
    // The geometric error stays the root patch's own radius.
    const double error = PatchSphere(root).IsValid() ? PatchSphere(root).GetRadius() : written.GetRadius();

    // The source keys resolve each patch's file name against the root file's folder. The same keys
    // are used for the unconverted lookups and for reach->files.
    const NerqUnicodeString tileFolder = KxFile::GetAbsolutePath(sourceFolder, KxFile::GetDir(rootFile));
    const auto sourceKey = [&](const KxModelPagedPatch& patch) {
        return KxFilePagedInfo::TileFileKey(KxFile::GetAbsolutePath(tileFolder, patch.GetFileName()));
    };
    HasContent hasContent;
    // An empty set leaves hasContent empty, so every tile is linked.
    if (!unconverted.empty())
        hasContent = [&](const KxModelPagedPatch& patch) { return unconverted.count(sourceKey(patch)) == 0; };

    rapidjson::StringBuffer buffer;
    TilesetJsonWriter writer(buffer);
    bool ok = writer.StartObject() && writer.Key("asset") && writer.StartObject() && writer.Key("version") &&
              writer.String("0.0") && writer.EndObject() && writer.Key("geometricError") && writer.Double(error);
    // The root tile writes its volume, then its children, then its content. A child tile writes
    // its content before its children.
    ok = ok && writer.Key("root") && writer.StartObject() && WriteBoundingSphere(writer, written);
    ok = ok && writer.Key("children") && writer.StartArray() &&
         WriteChildTiles(writer, root.GetChildren(), error * 0.5, KxMatrix4d::IDENTITY, extension, spheres,
                         hasContent) &&
         writer.EndArray();
    if (!hasContent || hasContent(root))
        ok = ok && WriteContentUrl(writer, ContentUrl(root, extension));
    ok = ok && writer.Key("geometricError") &&
         writer.Double(error) && writer.Key("refine") && writer.String("REPLACE") && writer.EndObject() &&
         writer.EndObject();
    // Any false from the writer or from WriteBoundingSphere ends the export here, with no file
    // written.
    if (!ok) {
        RecordExportLog(jsonPath.ToStd() + " not written: a volume or error is not finite", __FILE__, __LINE__);
        return false;
    }
    // The caller gets the computed sphere, not the written one. It is set before the file write,
    // so it is set even when that write fails.
    if (rootSphere)
        *rootSphere = sphere;
    if (!WritePrettyJsonFile(jsonPath, buffer.GetString()))
        return false;
    // reach is filled only after the JSON file has been written.
    if (reach) {
        reach->backLinks = tree.GetBackLinks();
        AddTreeFiles(root, spheres, sourceKey, reach->files);
    }
    return true;
}

// The JSON tile set of one tile folder, mirroring the folder's level-of-detail
// tree: one tile per paged patch, with a geometric error that halves from
// level to level.
#pragma once

#include <tiles3d/TilesetJson.h>

#include <cache/KxFilePagedInfo.h>

#include <math/KxMatrix4d.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <vector>

class KxModelNode;
class KxModelPagedPatch;

// The sphere of every patch of a tree, each grown to hold the spheres of its
// children, so that every tile's volume encloses those below it.
using PatchSpheres = std::map<const KxModelPagedPatch*, KxBoundingSphere>;
KxBoundingSphere ComputePatchSpheres(const KxModelPagedPatch& patch, PatchSpheres& spheres);

// The patches of the node's first paged level of detail (empty for null).
std::vector<KxModelPagedPatch*> GetRootPatches(KxModelNode* node);

// Whether a patch's tile file was written; a tile without one keeps its volume
// and children but names no content.
using HasContent = std::function<bool(const KxModelPagedPatch&)>;

// One tile object per patch into the array the caller opened; children at
// half the error. False when a number is not finite.
bool WriteChildTiles(TilesetJsonWriter& writer, const std::vector<KxModelPagedPatch*>& patches, double error,
                     KxMatrix4d matrix, const NerqUnicodeString& extension, const PatchSpheres& spheres,
                     const HasContent& hasContent = HasContent());

// Writes the JSON of the tile folder whose root file is `rootFile` (relative to
// the source folder) as ChangeExt(outputFolder/rootFile, "json"). Returns false
// when the tree could not be read, a number is not finite, the path leaves the
// output folder or the file cannot be written. `rootSphere` gets the volume of
// the folder's root tile. Tile files that `known` holds are not read again;
// source files in `unconverted` (KxFilePagedInfo::TileFileKey form) got no
// output, so their tiles name no content. `reach`, when given, gets what the
// written JSON reaches.
// What a folder's JSON reaches, once written: every source tile file its tree
// holds, and the links the tree left out as cycles (KxFilePagedInfo::TileFileKey form).
struct FolderReach
{
    std::set<std::filesystem::path> files;
    std::vector<KxFilePagedInfo::BackLink> backLinks;
};

bool WriteTileFolderJson(const NerqUnicodeString& sourceFolder, const NerqUnicodeString& outputFolder,
                         const NerqUnicodeString& rootFile, const NerqUnicodeString& extension,
                         KxBoundingSphere* rootSphere = nullptr,
                         const KxFilePagedInfo::TileFiles& known = KxFilePagedInfo::TileFiles(),
                         const std::set<std::filesystem::path>& unconverted = std::set<std::filesystem::path>(),
                         FolderReach* reach = nullptr);

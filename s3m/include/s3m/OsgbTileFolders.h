// The tile folders of an OSGB tile set as its S3MB conversion takes them: one
// root file per folder, spread over at most nine workers, and the JSON
// profile written from what the workers converted.
#pragma once

#include <s3m/S3MBThread.h>

#include <base/NerqArray.h>
#include <base/NerqPoint.h>
#include <base/NerqUnicodeString.h>

#include <map>
#include <string>
#include <vector>

class KxS3MBSCP;

// Appends one root .osgb file per tile folder, as absolute paths. Tiles that
// lie beside the profile (a ".scp" file, any letter case) are found by
// listing: the first .osgb of the profile's folder and of each sub-folder;
// otherwise the profile's "qrl:OSGFiles" entries name them (those that exist
// and end in ".osgb"; each other entry adds a line to `refused`). A
// sub-folder whose resolved path leads out of the profile's folder is not
// listed: it adds a line to `refused` too.
void ListOSGBRootFiles(NerqUnicodeString profilePath, NerqArray<NerqUnicodeString>& rootFiles,
                       std::vector<std::string>* refused = nullptr);

// One worker per root file up to eight; beyond, eight equal shares of
// consecutive files and a ninth worker with the rest (started even when it
// has none).
std::vector<NerqArray<NerqUnicodeString>> SplitIntoWorkerGroups(const NerqArray<NerqUnicodeString>& rootFiles);

// Fills the writer's tiles and geographic bounds from the tile folders the
// workers converted and saves it as JSON: a folder is listed only once it
// was finished (every file handled and its root tile written), so a profile
// left by a cancelled conversion names no unconverted folder. The bounds
// come from the eight corners of the union box in the local frame of a
// geographic position, or from the box moved by a projected one.
bool WriteOSGBS3MBProfile(KxS3MBSCP& writer, const NerqPoint3D& position,
                          const std::map<NerqUnicodeString, S3MBWorkShared::TileFolder>& folders,
                          const NerqUnicodeString& path);
